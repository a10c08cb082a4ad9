#include "cli/set_command.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <csignal>
#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "cli/error_line.h"
#include "cli/manifest.h"
#include "cli/name_template.h"
#include "cli/parent_folders.h"
#include "cli/progress_line.h"
#include "cli/set_files.h"
#include "cli/set_runner.h"
#include "cli/sha256.h"
#include "runtime/errors.h"
#include "runtime/standard_streams.h"
#include "saving/file_writer.h"
#include "saving/sync_batch.h"
#include "saving/undo_on_signal.h"

namespace gratings {

namespace {

// Why a figure may not write `name`: the set holds the file already.
std::string SameFileMessage(const FigureSet& set, const NameTemplate& names,
                            const std::string& name, std::uint64_t holder) {
  if (holder == kManifestHolder) return name + " is the manifest; give the manifest another name";
  if (holder == kParameterFileHolder) {
    return name + " is the parameter file; give the figures other names";
  }
  if (holder == kFromFileHolder) return name + " is the --from file; give the figures other names";
  return name + " is the file of figure " + std::to_string(holder) + " (" +
         names.Expand(set.At(holder), set.Count()) +
         "); put {index} or the keys that change in the -o name";
}

std::string FigureRange(std::uint64_t first, std::uint64_t last) {
  if (first == last) return "figure " + std::to_string(first) + " was";
  return "figures " + std::to_string(first) + " to " + std::to_string(last) + " were";
}

// The manifest's status cell: "ok", or the figure's errors and what is under its name.
std::string Status(const FigureOutcome& outcome) {
  if (outcome.Ok()) return "ok";
  std::string status;
  for (const std::optional<std::string>& part :
       {outcome.draw_error, outcome.write_error,
        outcome.note.empty() ? std::nullopt : std::optional(outcome.note)}) {
    if (!part) continue;
    if (!status.empty()) status += "; ";
    status += *part;
  }
  return status;
}

// The files of a set are made durable together, at most this many figures or this long after
// the first of them was finished; their lines and rows follow.
constexpr std::size_t kSyncBatchFigures = 64;
constexpr auto kSyncBatchTime = std::chrono::seconds(1);
// The most files of a set waiting to replace earlier ones at once (see PendingReplacement).
constexpr int kPendingReplacements = 128;

std::string SignalName(int sig) {
  switch (sig) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return "signal " + std::to_string(sig);
  }
}

// How a run goes: a set's way, or one figure's, which differs in these points and no others.
struct RunRule {
  bool name_is_template;  // else the name is used as given, and "-" is standard output
  bool hold_inputs;       // figures may not write the parameter or --from file
  bool make_folders;      // missing folders on the way to a file are made
  Durability durability;  // new files flushed at once, or in batches before their rows
  bool tell_earlier_file; // a failed figure's line says what is under its name
  bool number_lines;      // error lines begin "figure N: "
  bool stop_in_order;     // a signal stops the run in order (else it ends it, saves undone)
  bool many_threads;      // drawn on --jobs threads

  static RunRule For(const SetRequest& request) {
    if (IsSetRequest(request)) {
      return {true, true, true, Durability::kLaterForNewFiles, true, true, true, true};
    }
    return {false, false, false, Durability::kNow, false, false, false, false};
  }
};

// One run of a set (or of one figure) once it is planned: the manifest, the drawing of each
// figure on the drawing threads, and the lines and rows in figure order.
class SetRun {
 public:
  SetRun(const SetRequest& request, const SetPlan& plan, std::FILE* out, std::FILE* err)
      : request_(request), plan_(plan), rule_(RunRule::For(request)), out_(out),
        err_(err), count_(plan.set->Count()) {}

  // Opens the manifest and notes the files figures must not write. Gives the exit status
  // when the run cannot start.
  std::optional<ExitStatus> Start();
  ExitStatus Run();

 private:
  struct Finished {
    SetFigure figure;
    FigureOutcome outcome;
  };

  std::optional<ExitStatus> OpenManifest();
  FigureOutcome Render(const SetFigure& figure);
  bool Finish(SetFigure& figure, FigureOutcome& outcome);
  bool FlushBatch();
  bool Report(const SetFigure& figure, const FigureOutcome& outcome);
  ExitStatus End(std::uint64_t finished, const std::optional<std::string>& stopped_by);
  void Line(const std::string& message) {
    progress_->Clear();
    PrintErrorLine(err_, message);
  }

  const SetRequest& request_;
  const SetPlan& plan_;
  const RunRule rule_;
  std::FILE* const out_;
  std::FILE* const err_;
  const std::uint64_t count_;

  SetFiles files_;
  SyncBatch sync_;
  std::optional<ManifestWriter> manifest_;
  std::optional<ProgressLine> progress_;
  std::vector<Finished> batch_;
  std::chrono::steady_clock::time_point batch_start_;
  std::uint64_t failed_ = 0;
  bool manifest_failed_ = false;
  std::optional<unsigned> threads_left_;  // threads still drawing after memory ran out
  std::atomic<int> pending_replacements_{0};
  // Replaced files still open: closing one frees its blocks, a wait of milliseconds on some
  // file systems, which the drawing threads take on between figures (Render) rather than
  // the thread that reports in order.
  std::mutex old_files_mutex_;
  std::vector<UniqueFd> old_files_;
};

std::optional<ExitStatus> SetRun::OpenManifest() {
  const std::string& name = *request_.manifest;
  try {
    if (name == "-") {
      if (WasClosedAtStart(fileno(out_))) {
        PrintErrorLine(err_, kStandardOutputClosed);
        return ExitStatus::kFailure;
      }
      manifest_.emplace(out_, "on standard output");
    } else {
      CreateParentFolders(name);
      manifest_.emplace(name);
    }
  } catch (const Exception& e) {
    PrintErrorLine(err_, e.Message());
    return ExitStatus::kFailure;
  }
  if (plan_.parameter_file_id && manifest_->Id() == *plan_.parameter_file_id) {
    PrintErrorLine(err_, "the manifest " + name + " is the parameter file " +
                             *request_.params_file + "; give the manifest another name");
    return ExitStatus::kUsage;
  }
  if (request_.from_file && manifest_->Id() == *request_.from_file) {
    PrintErrorLine(err_, "the manifest " + name + " is the --from file; give the manifest "
                         "another name");
    return ExitStatus::kUsage;
  }
  files_.Reserve(manifest_->Id(), kManifestHolder);
  try {
    manifest_->Start();
  } catch (const Exception& e) {
    PrintErrorLine(err_, e.Message());
    return ExitStatus::kFailure;
  }
  return std::nullopt;
}

std::optional<ExitStatus> SetRun::Start() {
  if (!rule_.name_is_template && request_.output == "-" && WasClosedAtStart(fileno(out_))) {
    PrintErrorLine(err_, kStandardOutputClosed);
    return ExitStatus::kFailure;
  }
  // The files figures must not write: the inputs, then the manifest. One figure writes the
  // name it was given, whatever that is.
  if (rule_.hold_inputs) {
    if (plan_.parameter_file_id) files_.Reserve(*plan_.parameter_file_id, kParameterFileHolder);
    if (request_.from_file) files_.Reserve(*request_.from_file, kFromFileHolder);
  }
  if (request_.manifest) {
    if (const std::optional<ExitStatus> status = OpenManifest()) return status;
  }
  progress_.emplace(err_, request_.show_progress, count_);
  return std::nullopt;
}

FigureOutcome SetRun::Render(const SetFigure& figure) {
  for (int i = 0; i < 2; ++i) {
    UniqueFd old_file;
    {
      std::lock_guard lock(old_files_mutex_);
      if (old_files_.empty()) break;
      old_file = std::move(old_files_.back());
      old_files_.pop_back();
    }
  }  // closed here, outside the lock
  FigureOutcome outcome;
  outcome.file = rule_.name_is_template ? plan_.names->Expand(figure, count_) : request_.output;
  RenderedFigure drawn;
  try {
    drawn = RenderFigure(figure.Texts(), figure.Params(), request_.format, request_.keep_partial);
    if (drawn.draw_error) outcome.draw_error = DrawingStopMessage(*drawn.draw_error);
    outcome.sine_uncertain = drawn.sine_uncertain;
  } catch (const std::exception& e) {
    // Memory for the picture or its file ran out: the figure was not made.
    drawn.file.clear();
    outcome.out_of_memory = dynamic_cast<const std::bad_alloc*>(&e) != nullptr;
    outcome.draw_error = MessageOf(e);
  }
  bool held_by_set = false;
  if (!outcome.draw_error || !drawn.file.empty()) {
    try {
      if (rule_.make_folders) CreateParentFolders(outcome.file);
      SetFiles::Claims claims = files_.For(figure.index);
      if (rule_.durability == Durability::kLaterForNewFiles) {
        // A set's names are files, never "-": an earlier file is replaced once the batch's
        // new files are flushed (FlushBatch).
        // Each pending replacement keeps two descriptors open: past a bound, files are
        // replaced at once.
        std::unique_ptr<PendingReplacement> pending;
        const bool defer = pending_replacements_.fetch_add(1) < kPendingReplacements;
        try {
          WriteFile(outcome.file, drawn.file, PipeWait::kWaitForReader, &claims, {},
                    rule_.durability, defer ? &pending : nullptr);
        } catch (...) {
          --pending_replacements_;
          throw;
        }
        if (pending == nullptr) --pending_replacements_;
        outcome.pending = std::move(pending);
        outcome.written = true;
        sync_.Add(outcome.file);
      } else {
        WritePicture(outcome.file, drawn.file, out_, &claims, rule_.durability);
        outcome.written = true;
      }
      if (manifest_) outcome.sha256 = Sha256Hex(drawn.file);
    } catch (const SameFileError& e) {
      outcome.write_error = SameFileMessage(*plan_.set, *plan_.names, outcome.file, e.Holder());
      held_by_set = true;
    } catch (const Exception& e) {
      outcome.write_error = e.Message();
    } catch (const std::bad_alloc& e) {
      // Before the file was written, the writer changed nothing: the figure may be drawn
      // again on fewer threads. After, its row says what is missing.
      outcome.out_of_memory = !outcome.written;
      outcome.write_error = MessageOf(e);
    }
  }
  // A failed figure leaves whatever is under its name: say so, so that nobody takes it for
  // this figure.
  if (!outcome.Ok() && !outcome.written && rule_.tell_earlier_file && !held_by_set &&
      files_.HasEarlierFile(outcome.file)) {
    outcome.note = "an earlier file is still at " + outcome.file + "; it is not this figure";
  }
  return outcome;
}

bool SetRun::Finish(SetFigure& figure, FigureOutcome& outcome) {
  // Memory ran out before the error could be said.
  if (outcome.write_error && outcome.write_error->empty()) {
    outcome.write_error = MessageOf(std::bad_alloc());
  }
  if (rule_.durability == Durability::kNow) return Report(figure, outcome);
  const auto now = std::chrono::steady_clock::now();
  if (batch_.empty()) batch_start_ = now;
  batch_.push_back({std::move(figure), std::move(outcome)});  // within the room set aside
  if (batch_.size() < kSyncBatchFigures && now - batch_start_ < kSyncBatchTime) return true;
  return FlushBatch();
}

// Makes the batch's files durable: the new files and the replacements' new content with one
// flush, then each replacement renamed over its earlier file and the folders flushed with a
// second; then reports each of its figures.
bool SetRun::FlushBatch() {
  if (batch_.empty()) return true;
  const auto fail = [this](Finished& finished, int error) {
    // What was written since the last flush may not be on disk: no row may say it is.
    finished.outcome.write_error = EWriteError(error).Message();
    finished.outcome.sha256.clear();
    if (finished.outcome.pending) --pending_replacements_;
    finished.outcome.pending.reset();  // the earlier file stays
  };
  if (const int error = sync_.Flush(); error != 0) {
    for (Finished& finished : batch_) {
      if (finished.outcome.written) fail(finished, error);
    }
  } else {
    bool renamed = false;
    for (Finished& finished : batch_) {
      if (!finished.outcome.pending) continue;
      SetFiles::Claims claims = files_.For(finished.figure.index);
      UniqueFd old_file;
      if (const int error = finished.outcome.pending->Commit(&claims, &old_file); error != 0) {
        fail(finished, error);
        finished.outcome.written = false;
        finished.outcome.note =
            "an earlier file is still at " + finished.outcome.file + "; it is not this figure";
      } else {
        renamed = true;
        sync_.Add(finished.outcome.file);
        if (old_file.valid()) {
          std::lock_guard lock(old_files_mutex_);
          old_files_.push_back(std::move(old_file));
        }
        finished.outcome.pending.reset();
        --pending_replacements_;
      }
    }
    if (const int error = renamed ? sync_.Flush() : 0; error != 0) {
      for (Finished& finished : batch_) {
        if (finished.outcome.written) fail(finished, error);
      }
    }
  }
  bool go_on = true;
  for (const Finished& finished : batch_) {
    go_on = Report(finished.figure, finished.outcome) && go_on;
  }
  batch_.clear();
  return go_on;
}

bool SetRun::Report(const SetFigure& figure, const FigureOutcome& outcome) {
  const std::string prefix =
      rule_.number_lines ? "figure " + std::to_string(figure.index) + ": " : std::string();
  if (!outcome.Ok()) {
    ++failed_;
    if (outcome.draw_error) Line(prefix + *outcome.draw_error);
    if (outcome.write_error) Line(prefix + *outcome.write_error);
    if (!outcome.note.empty()) Line(prefix + outcome.note);
  }
  // Drawn and written, but another processor may not repeat its bytes: said, not an error.
  if (outcome.sine_uncertain) Line(prefix + "note: " + kSineUncertainMessage);
  bool go_on = true;
  if (manifest_ && !manifest_failed_) {
    try {
      manifest_->Write({&figure, outcome.file, Status(outcome), outcome.sha256});
    } catch (const std::exception& e) {
      // The record can no longer be kept: stop taking figures, and say of each one made
      // from here on that it is not in the manifest.
      Line(MessageOf(e) + "; the set stops");
      manifest_failed_ = true;
      go_on = false;
    }
  }
  if (manifest_failed_ && !outcome.sha256.empty()) {
    Line(prefix + outcome.file + " was written but is not in the manifest");
  }
  progress_->Update(figure.index);
  return go_on;
}

ExitStatus SetRun::Run() {
  std::optional<StopOnSignal> stop_on_signal;
  if (rule_.stop_in_order) stop_on_signal.emplace();
  std::uint64_t finished = 0;
  std::optional<std::string> stopped_by;
  try {
    batch_.reserve(kSyncBatchFigures);
    finished = RunSet(
        plan_.set->Walk(), rule_.many_threads ? request_.jobs : 1,
        [this](const SetFigure& figure) { return Render(figure); },
        [this](SetFigure& figure, FigureOutcome& outcome) { return Finish(figure, outcome); },
        [] { return StopOnSignal::Signal() != 0; },
        [this](unsigned running, bool for_memory) {
          if (for_memory) {
            threads_left_ = running;
            return;
          }
          Line("only " + std::to_string(running) + " of the " + std::to_string(request_.jobs) +
               " threads asked for could be started; the set goes on with " +
               std::to_string(running));
        });
  } catch (const std::exception& e) {
    // Every figure made is in the batch or reported already: the set ends in order, saying
    // what stopped it.
    stopped_by = MessageOf(e);
  }
  FlushBatch();
  return End(finished, stopped_by);
}

// After the last figure: the figures not made, the manifest flushed, and the end by a signal
// that stopped the set.
ExitStatus SetRun::End(std::uint64_t finished, const std::optional<std::string>& stopped_by) {
  const int sig = StopOnSignal::Signal();
  bool ok = failed_ == 0 && !manifest_failed_ && !stopped_by;
  if (threads_left_) {
    Line("memory ran out for the threads drawing; the set went on with " +
         std::to_string(*threads_left_));
  }
  if (finished < count_) {
    std::string why = "the set stopped";
    if (sig != 0) why = "the set was stopped by " + SignalName(sig);
    else if (stopped_by) why = "the set stopped: " + *stopped_by;
    Line(FigureRange(finished + 1, count_) + " not made: " + why);
    ok = false;
  } else if (stopped_by) {
    Line(*stopped_by);
  }
  if (manifest_ && !manifest_failed_) {
    try {
      manifest_->Close();
    } catch (const Exception& e) {
      Line(e.Message());
      ok = false;
    }
  }
  progress_->Clear();
  if (sig != 0) StopOnSignal::EndBySignal(sig);
  return ok ? ExitStatus::kSuccess : ExitStatus::kFailure;
}

}  // namespace

ExitStatus RunSetCommand(const SetRequest& request, std::FILE* in, std::FILE* out,
                         std::FILE* err) {
  SetPlan plan;
  try {
    plan = PlanSet(request, in);
  } catch (const std::exception& e) {
    PrintErrorLine(err, MessageOf(e));
    return ExitStatus::kUsage;
  }
  SetRun run(request, plan, out, err);
  if (const std::optional<ExitStatus> status = run.Start()) return *status;
  return run.Run();
}

}  // namespace gratings
