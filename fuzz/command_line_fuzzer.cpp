// The command line as a whole, without reading, drawing or writing a file: an argument vector
// (the input split at NUL bytes) gives a request whose set is planned (every text converted,
// the name template read and checked), or a usage error shown as one line. When the plan says
// no two figures share a name, the first figures' names differ indeed.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "cli/render_command.h"
#include "cli/set_command.h"
#include "fuzz/fuzz_check.h"
#include "runtime/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace gratings;
  std::vector<std::string> arguments = {"gratings-render", ""};
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      arguments.emplace_back();
    } else {
      arguments.back() += static_cast<char>(data[i]);
    }
  }
  try {
    RenderCommand command = ParseRenderCommand(arguments);
    if (command.help || command.version) return 0;
    SetRequest& request = command.request;
    FUZZ_CHECK(request.jobs >= 1 && request.jobs <= 1024);
    request.params_file.reset();  // no file is read here
    SetPlan plan = PlanSet(request, nullptr, std::uint64_t{1} << 12);
    FUZZ_CHECK(plan.set && plan.set->Count() >= 1);
    if (!plan.names) return 0;
    std::set<std::string> names;
    FigureSet::Cursor cursor = plan.set->Walk();
    SetFigure figure;
    for (int i = 0; i < 64 && cursor.Next(figure); ++i) {
      FUZZ_CHECK(figure.index == static_cast<std::uint64_t>(i) + 1);
      FUZZ_CHECK(names.insert(plan.names->Expand(figure, plan.set->Count())).second);
    }
  } catch (const UsageError& e) {
    CheckShownAsOneLine(e.Message());
  } catch (const EConvertError& e) {
    CheckShownAsOneLine(e.Message());
  }
  return 0;
}
