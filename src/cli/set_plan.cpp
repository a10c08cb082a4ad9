#include "cli/set_plan.h"

#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "cli/parameter_file.h"
#include "cli/sweep_axis.h"
#include "runtime/errors.h"

namespace gratings {

namespace {

// The whole of `in`, up to kParameterFileLimit bytes; UsageError naming `name` beyond that (a
// file of that size, or an endless stream).
std::string ReadAll(std::FILE* in, const std::string& name) {
  std::string text;
  char buffer[65536];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) {
    if (text.size() + n > kParameterFileLimit) {
      throw UsageError("the parameter file " + name + " is larger than " +
                       std::to_string(kParameterFileLimit >> 20) + " MiB");
    }
    text.append(buffer, n);
  }
  return text;
}

// The file that `stream` reads, when it is a regular one (a figure must not overwrite it).
std::optional<FileId> RegularFileOf(std::FILE* stream) {
  struct stat st;
  if (fstat(fileno(stream), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return IdOf(st);
}

ParameterFile LoadParameterFile(const std::string& name, std::FILE* in,
                                std::optional<FileId>& id) {
  if (name == "-") {
    id = RegularFileOf(in);
    return ParseParameterFile(ReadAll(in, "on standard input"), "standard input");
  }
  std::FILE* file = std::fopen(name.c_str(), "rb");
  if (file == nullptr) throw UsageError("the parameter file " + name + " cannot be read");
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(file, std::fclose);
  id = RegularFileOf(file);
  const std::string text = ReadAll(file, name);
  if (std::ferror(file)) throw UsageError("the parameter file " + name + " cannot be read");
  return ParseParameterFile(text, name);
}

// The set's axes, converted in the order the window reads its fields (pattern first, as the
// single-figure command checks its word before converting numbers).
std::array<SweepAxis, kParameterCount> ConvertAxes(const SetRequest& request) {
  std::array<SweepAxis, kParameterCount> axes;
  for (std::size_t k = 0; k < kParameterCount; ++k) {
    const ParameterKind kind = kParameters[k].kind;
    const std::string& text = request.texts[k];
    if (!IsSweepText(text)) {
      axes[k] = SweepAxis::Single(kind, text);
      continue;
    }
    try {
      axes[k] = SweepAxis::Parse(kind, text);
    } catch (const std::exception& e) {
      // In a list the option's name tells which of the texts the fault is in.
      throw UsageError("--" + std::string(kParameters[k].key) + ": " + MessageOf(e));
    }
  }
  return axes;
}

}  // namespace

bool IsSetRequest(const SetRequest& request) {
  if (request.params_file || request.manifest) return true;
  for (const std::string& text : request.texts.text) {
    if (IsSweepText(text)) return true;
  }
  return false;
}

unsigned DefaultJobs() {
  const long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<unsigned>(n) : 1;
}

SetPlan PlanSet(const SetRequest& request, std::FILE* in, std::uint64_t name_check_limit) {
  SetPlan plan;
  std::array<SweepAxis, kParameterCount> axes = ConvertAxes(request);
  std::optional<ParameterFile> file;
  if (request.params_file) {
    file = LoadParameterFile(*request.params_file, in, plan.parameter_file_id);
    for (const std::size_t key : file->columns) {
      if (request.given[key]) {
        throw UsageError("--" + std::string(kParameters[key].key) +
                         " is given on the command line and as a column of the parameter "
                         "file " + *request.params_file);
      }
    }
  }
  plan.set.emplace(std::move(axes), std::move(file));
  if (IsSetRequest(request)) {
    if (request.output == "-") {
      throw UsageError("a set of figures cannot go to standard output; give -o a name such "
                       "as fig-{index}.bmp");
    }
    plan.names = NameTemplate::Parse(request.output);
    if (const auto collision = plan.names->FindCollision(*plan.set, name_check_limit,
                                                             name_check_limit)) {
      throw UsageError("figures " + std::to_string(collision->first) + " and " +
                       std::to_string(collision->second) + " would both be written to " +
                       collision->name + "; put {index} or the keys that change in the -o name");
    }
  } else {
    CheckNameLength(request.output, "the -o name");
  }
  return plan;
}

}  // namespace gratings
