#include "cli/set_command.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <thread>

#include "cli/manifest.h"
#include "cli/name_template.h"
#include "cli/parameter_file.h"
#include "cli/parent_folders.h"
#include "cli/progress_line.h"
#include "cli/render_figure.h"
#include "cli/set_runner.h"
#include "cli/sha256.h"
#include "cli/sweep_axis.h"
#include "cli/command_line.h"
#include "cli/error_line.h"
#include "runtime/errors.h"

namespace gratings {

namespace {

std::string ReadAll(std::FILE* in) {
  std::string text;
  char buffer[65536];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) text.append(buffer, n);
  return text;
}

ParameterFile LoadParameterFile(const std::string& name, std::FILE* in) {
  if (name == "-") return ParseParameterFile(ReadAll(in), "standard input");
  std::FILE* file = std::fopen(name.c_str(), "rb");
  if (file == nullptr) throw UsageError("the parameter file " + name + " cannot be read");
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(file, std::fclose);
  const std::string text = ReadAll(file);
  if (std::ferror(file)) throw UsageError("the parameter file " + name + " cannot be read");
  return ParseParameterFile(text, name);
}

// The set's axes, converted in the order the window reads its fields (pattern first, as the
// single-figure command checks its word before converting numbers).
std::array<SweepAxis, kSetKeyCount> ConvertAxes(const SetRequest& request) {
  std::array<SweepAxis, kSetKeyCount> axes;
  for (std::size_t k = 0; k < kSetKeyCount; ++k) {
    const AxisKind kind = k == kPatternKey ? AxisKind::kPattern : AxisKind::kNumber;
    const std::string& text = request.texts[k];
    if (!IsSweepText(text)) {
      axes[k] = SweepAxis::Single(kind, text);
      continue;
    }
    try {
      axes[k] = SweepAxis::Parse(kind, text);
    } catch (const std::exception& e) {
      // In a list the option's name tells which of the texts the fault is in.
      throw UsageError("--" + std::string(kSetKeys[k].key) + ": " + MessageOf(e));
    }
  }
  return axes;
}

std::string Status(const FigureOutcome& outcome) {
  if (outcome.Ok()) return "ok";
  if (outcome.draw_error && outcome.write_error) {
    return *outcome.draw_error + "; " + *outcome.write_error;
  }
  return outcome.draw_error ? *outcome.draw_error : *outcome.write_error;
}

}  // namespace

bool IsSetRequest(const SetRequest& request) {
  if (request.params_file || request.manifest) return true;
  for (const std::string& text : request.texts) {
    if (IsSweepText(text)) return true;
  }
  return false;
}

unsigned DefaultJobs() {
  const long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<unsigned>(n) : 1;
}

int RunSetCommand(const SetRequest& request, const DrawFigureFile& draw, std::FILE* in,
                  std::FILE* err) {
  std::optional<FigureSet> set;
  std::optional<NameTemplate> names;
  try {
    std::array<SweepAxis, kSetKeyCount> axes = ConvertAxes(request);
    std::optional<ParameterFile> file;
    if (request.params_file) {
      file = LoadParameterFile(*request.params_file, in);
      for (const std::size_t key : file->columns) {
        if (request.given[key]) {
          throw UsageError("--" + std::string(kSetKeys[key].key) +
                           " is given on the command line and as a column of the parameter "
                           "file " + *request.params_file);
        }
      }
    }
    set.emplace(std::move(axes), std::move(file));
    if (request.output == "-") {
      throw UsageError("a set of figures cannot go to standard output; give -o a name such as "
                       "fig-{index}.bmp");
    }
    names = NameTemplate::Parse(request.output);
    if (const auto collision = names->FindCollision(*set)) {
      throw UsageError("figures " + std::to_string(collision->first) + " and " +
                       std::to_string(collision->second) + " would both be written to " +
                       collision->name + "; put {index} or the keys that change in the -o name");
    }
  } catch (const std::exception& e) {
    PrintErrorLine(err, MessageOf(e));
    return 2;
  }

  std::optional<ManifestWriter> manifest;
  try {
    if (request.manifest) manifest.emplace(*request.manifest);
  } catch (const Exception& e) {
    PrintErrorLine(err, e.Message());
    return 1;
  }

  const std::uint64_t count = set->Count();
  ProgressLine progress(err, request.show_progress, count);
  std::uint64_t failed = 0;

  auto render = [&](const SetFigure& figure) {
    FigureOutcome outcome;
    outcome.file = names->Expand(figure, count);
    DrawnFigure drawn = draw(figure, request.keep_partial);
    outcome.draw_error = std::move(drawn.draw_error);
    if (outcome.draw_error && !request.keep_partial) return outcome;
    try {
      CreateParentFolders(outcome.file);
      WritePicture(outcome.file, drawn.bytes, nullptr);  // never "-" here
      if (manifest) outcome.sha256 = Sha256Hex(drawn.bytes);
    } catch (const Exception& e) {
      outcome.write_error = e.Message();
    }
    return outcome;
  };
  auto finish = [&](const SetFigure& figure, const FigureOutcome& outcome) {
    if (!outcome.Ok()) {
      ++failed;
      progress.Clear();
      const std::string prefix = "figure " + std::to_string(figure.index) + ": ";
      if (outcome.draw_error) PrintErrorLine(err, prefix + *outcome.draw_error);
      if (outcome.write_error) PrintErrorLine(err, prefix + *outcome.write_error);
    }
    if (manifest) manifest->Write({&figure, outcome.file, Status(outcome), outcome.sha256});
    progress.Update(figure.index);
  };

  try {
    RunSet(set->Walk(), request.jobs, render, finish);
    if (manifest) manifest->Close();
  } catch (const Exception& e) {
    progress.Clear();
    PrintErrorLine(err, e.Message());
    return 1;
  }
  return failed == 0 ? 0 : 1;
}

}  // namespace gratings
