// A figure's picture file: RenderFigure (render_figure.h, included here) makes its bytes from
// the figure's texts, WritePicture writes them to a file or to standard output,
// ReadFigureTextsFromPng gets the texts back from a PNG file. They are everything the
// renderer and the Python module do for one figure once its texts are known. All are safe to
// call from several threads at once.
//
// WritePicture writes `bytes` to the file named `output` with WriteFile (the name is bytes,
// used exactly as given; a named pipe is waited on until a process reads it), or to `out`
// when `output` is "-"; `durability` as WriteFile takes it. Throws the writer's
// EFCreateError / EWriteError, and what `claims` throws when it refuses the file (see
// WriteClaims).
//
// ReadFigureTextsFromPng: the texts kept in the PNG file named `file_name`, read with
// ReadPngText (see png_reader.h): every chunk's checksum up to IEND is checked, the image data
// is never decoded, and at most kPngTextLimit (1 MiB) of the parameter text is read, stored or
// inflated; other programs' compressed texts are not inflated. Throws UsageError naming the
// file when it cannot be read, is not a PNG file or a damaged one (a checksum of any chunk,
// compressed data that does not end or goes on after its end, a file cut short), holds a
// parameter text over the bound, holds two chunks of kParametersKeyword (named by their
// positions among the file's chunks; reading stops at the second), or holds no valid parameter
// chunk (one with a list or a range in it is not valid: lists and ranges come from the command
// line).
#ifndef GRATINGS_FIGURE_FILE_FIGURE_FILE_H_
#define GRATINGS_FIGURE_FILE_FIGURE_FILE_H_

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "parameters/figure_texts.h"
#include "parameters/parameter_text.h"
#include "figure/figure_params.h"
#include "figure_file/render_figure.h"
#include "saving/file_writer.h"

namespace gratings {

// The format of the file named `name` (a file name, or a set's name template): its suffix
// decides (".png" PNG, ".bmp" BMP, in any case); where it has neither, `asked` (--format,
// format=) decides, and BMP, the window's file, where nothing was asked. A suffix that says
// the other format than `asked` is a UsageError naming both. `option` names the way the
// format was asked in that message ("--format").
PictureFormat FormatFor(std::string_view name, std::optional<PictureFormat> asked,
                        std::string_view option);

void WritePicture(const std::string& output, std::span<const std::uint8_t> bytes,
                  std::FILE* out, WriteClaims* claims = nullptr,
                  Durability durability = Durability::kNow);

FigureTexts ReadFigureTextsFromPng(const std::string& file_name);
// The same for a PNG file open for reading at `file`; `file_name` names it in the messages.
FigureTexts ReadFigureTextsFromPng(std::FILE* file, const std::string& file_name);

}  // namespace gratings

#endif  // GRATINGS_FIGURE_FILE_FIGURE_FILE_H_
