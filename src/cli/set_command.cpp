#include "cli/set_command.h"

#include <sys/stat.h>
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
#include "cli/set_files.h"
#include "cli/set_runner.h"
#include "cli/sha256.h"
#include "cli/sweep_axis.h"
#include "cli/error_line.h"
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
  return FileId{st.st_dev, st.st_ino};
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

// Why a figure may not write `name`: the set holds the file already.
std::string SameFileMessage(const FigureSet& set, const NameTemplate& names,
                            const std::string& name, std::uint64_t holder) {
  if (holder == kManifestHolder) return name + " is the manifest; give the manifest another name";
  if (holder == kParameterFileHolder) {
    return name + " is the parameter file; give the figures other names";
  }
  return name + " is the file of figure " + std::to_string(holder) + " (" +
         names.Expand(set.At(holder), set.Count()) +
         "); put {index} or the keys that change in the -o name";
}

std::string FigureRange(std::uint64_t first, std::uint64_t last) {
  if (first == last) return "figure " + std::to_string(first) + " was";
  return "figures " + std::to_string(first) + " to " + std::to_string(last) + " were";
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

ExitStatus RunSetCommand(const SetRequest& request, std::FILE* in, std::FILE* out,
                         std::FILE* err) {
  const bool one_figure = !IsSetRequest(request);
  SetPlan plan;
  try {
    plan = PlanSet(request, in);
  } catch (const std::exception& e) {
    PrintErrorLine(err, MessageOf(e));
    return ExitStatus::kUsage;
  }
  std::optional<FigureSet>& set = plan.set;
  std::optional<NameTemplate>& names = plan.names;
  const std::optional<FileId>& parameter_file_id = plan.parameter_file_id;

  // The files figures must not write: the manifest and the parameter file.
  SetFiles files;
  if (parameter_file_id) files.Reserve(*parameter_file_id, kParameterFileHolder);
  std::optional<ManifestWriter> manifest;
  if (request.manifest) {
    try {
      CreateParentFolders(*request.manifest);
      manifest.emplace(*request.manifest);
    } catch (const Exception& e) {
      PrintErrorLine(err, e.Message());
      return ExitStatus::kFailure;
    }
    if (parameter_file_id && manifest->Id() == *parameter_file_id) {
      PrintErrorLine(err, "the manifest " + *request.manifest + " is the parameter file " +
                              *request.params_file + "; give the manifest another name");
      return ExitStatus::kUsage;
    }
    files.Reserve(manifest->Id(), kManifestHolder);
    try {
      manifest->Start();
    } catch (const Exception& e) {
      PrintErrorLine(err, e.Message());
      return ExitStatus::kFailure;
    }
  }

  const std::uint64_t count = set->Count();
  ProgressLine progress(err, request.show_progress, count);
  std::uint64_t failed = 0;
  bool manifest_failed = false;

  auto render = [&](const SetFigure& figure) {
    FigureOutcome outcome;
    outcome.file = one_figure ? request.output : names->Expand(figure, count);
    RenderedFigure drawn;
    try {
      drawn = RenderFigure(figure.Texts(), figure.Params(), request.format, request.keep_partial);
    } catch (const std::exception& e) {
      // Memory for the picture or its file ran out: the figure was not made.
      drawn.draw_error = MessageOf(e);
    }
    outcome.draw_error = std::move(drawn.draw_error);
    // A failed figure of a set leaves no file of an earlier run under its name, which would
    // look like this run's figure to anyone listing the folder. One figure leaves the folder
    // as it was.
    bool remove_earlier = outcome.draw_error && (!request.keep_partial || drawn.file.empty());
    if (!remove_earlier) {
      try {
        if (!one_figure) CreateParentFolders(outcome.file);
        SetFiles::Claims claims = files.For(figure.index);
        WritePicture(outcome.file, drawn.file, out, &claims);
        if (manifest) outcome.sha256 = Sha256Hex(drawn.file);
      } catch (const SameFileError& e) {
        outcome.write_error = SameFileMessage(*set, *names, outcome.file, e.Holder());
      } catch (const Exception& e) {
        outcome.write_error = e.Message();
        remove_earlier = true;
      }
    }
    bool kept = false;
    if (!one_figure && remove_earlier && files.RemoveEarlierFile(outcome.file, kept)) {
      outcome.note = "the earlier file " + outcome.file + " was removed";
    } else if (kept) {
      outcome.note = "an earlier file " + outcome.file + " is still there (it may not be removed)";
    }
    return outcome;
  };
  auto finish = [&](const SetFigure& figure, const FigureOutcome& outcome) {
    const std::string prefix =
        one_figure ? std::string() : "figure " + std::to_string(figure.index) + ": ";
    if (!outcome.Ok()) {
      ++failed;
      progress.Clear();
      if (outcome.draw_error) PrintErrorLine(err, prefix + *outcome.draw_error);
      if (outcome.write_error) PrintErrorLine(err, prefix + *outcome.write_error);
      if (!outcome.note.empty()) PrintErrorLine(err, prefix + outcome.note);
    }
    bool go_on = true;
    if (manifest && !manifest_failed) {
      try {
        manifest->Write({&figure, outcome.file, Status(outcome), outcome.sha256});
      } catch (const Exception& e) {
        // The record can no longer be kept: stop taking figures, and say of each one made
        // from here on that it is not in the manifest.
        progress.Clear();
        PrintErrorLine(err, e.Message() + "; the set stops");
        manifest_failed = true;
        go_on = false;
      }
    }
    if (manifest_failed && !outcome.sha256.empty()) {
      PrintErrorLine(err, prefix + outcome.file + " was written but is not in the manifest");
    }
    progress.Update(figure.index);
    return go_on;
  };

  try {
    const std::uint64_t finished = RunSet(set->Walk(), one_figure ? 1 : request.jobs, render, finish);
    if (finished < count) {
      progress.Clear();
      PrintErrorLine(err, FigureRange(finished + 1, count) + " not made: the set stopped");
      return ExitStatus::kFailure;
    }
    if (manifest && !manifest_failed) manifest->Close();
  } catch (const std::exception& e) {
    progress.Clear();
    PrintErrorLine(err, MessageOf(e));
    return ExitStatus::kFailure;
  }
  return failed == 0 && !manifest_failed ? ExitStatus::kSuccess : ExitStatus::kFailure;
}

}  // namespace gratings
