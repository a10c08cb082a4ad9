// The planning of gratings-render's run, before anything is drawn: SetRequest (the command
// line read), and PlanSet, which converts every option text and every row of the parameter
// file into the set of figures and, for a set, reads the output template and checks that no
// two figures share a name, that every name fits a path, and so on. A fault there is a usage
// error (UsageError or EConvertError): nothing has been drawn or written.
#ifndef GRATINGS_CLI_SET_PLAN_H_
#define GRATINGS_CLI_SET_PLAN_H_

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "cli/figure_set.h"
#include "cli/name_template.h"
#include "parameters/figure_texts.h"
#include "figure_file/figure_file.h"
#include "saving/file_id.h"

namespace gratings {

struct SetRequest {
  // For each parameter, the option's text (the default when not given) and whether it was
  // given on the command line (a parameter file may not name such a key as a column).
  FigureTexts texts;
  std::array<bool, kParameterCount> given{};
  std::optional<std::string> params_file;  // "-": standard input
  std::optional<FileId> from_file;         // the --from PNG file, when it is a regular one
  std::string output;                      // the name template; one figure: the file name
  PictureFormat format = PictureFormat::kBmp;
  std::optional<std::string> manifest;     // "-": standard output
  unsigned jobs = 1;
  bool keep_partial = false;
  bool show_progress = false;              // a terminal and no --quiet
};

// True when the texts (a list or a range), a parameter file or a manifest make this a set
// rather than one figure.
bool IsSetRequest(const SetRequest& request);

// The checks made before anything is drawn, and what they give: every text and parameter-file
// row converted into the set, and for a set (not one figure) the name template, checked for
// two figures sharing a name with NameTemplate::FindCollision(set, name_check_limit,
// name_check_limit). Reads
// the parameter file (from `in` for "-"); throws UsageError or EConvertError.
struct SetPlan {
  std::optional<FigureSet> set;
  std::optional<NameTemplate> names;          // none for one figure
  std::optional<FileId> parameter_file_id;    // the parameter file, when it is a regular one
};
SetPlan PlanSet(const SetRequest& request, std::FILE* in,
                std::uint64_t name_check_limit = NameTemplate::kNameCheckLimit);

// The number of processors, for the default of --jobs.
unsigned DefaultJobs();

}  // namespace gratings

#endif  // GRATINGS_CLI_SET_PLAN_H_
