// The compiled core of the Python module gratings (gratings._gratings): the conversion of
// Python values into a figure's parameters, the drawing into a caller's buffer and the writing
// of the picture file, from the same figure, parameter and saving code as the two programs.
// The public functions, their signatures and the error classes are Python code in
// gratings/__init__.py, which calls this core; the core needs no NumPy (pictures arrive as
// writable buffers), so that saving and reading work without it.
//
// The core's conventions: a value that does not convert raises ValueError naming its keyword,
// an int outside the 32-bit range OverflowError, a value of another type TypeError; a file
// that cannot be read or written an OSError subclass carrying the path as the caller gave it
// and the reason. A drawing that stops is returned as (kind, message), kind "invalid" or
// "zero", for the Python side to raise with the picture it holds. Drawing and writing run
// without the GIL; a save that waits (a named pipe without a reader, a slow reader) sees the
// signals Python handles, so that Ctrl-C ends it with KeyboardInterrupt and nothing written.
#include <pybind11/pybind11.h>

#include <stdio.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <future>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "figure/canvas.h"
#include "figure/draw_figure.h"
#include "figure/grey_raster.h"
#include "figure/raster.h"
#include "figure/wrap32.h"
#include "parameters/figure_texts.h"
#include "parameters/parameter_table.h"
#include "runtime/errors.h"
#include "figure_file/figure_file.h"
#include "figure_file/reference_figures.h"
#include "runtime/escaping.h"
#include "saving/file_writer.h"

namespace py = pybind11;

namespace gratings {
namespace {

// ---- the parameters as Python sees them ----------------------------------------------------

// The keyword of each parameter: its key with "_" for "-" ("inset-low" -> "inset_low").
const std::array<std::string, kParameterCount>& Keywords() {
  static const std::array<std::string, kParameterCount> keywords = [] {
    std::array<std::string, kParameterCount> k;
    for (std::size_t i = 0; i < kParameterCount; ++i) {
      k[i] = std::string(kParameters[i].key);
      std::replace(k[i].begin(), k[i].end(), '-', '_');
    }
    return k;
  }();
  return keywords;
}

// The default of each keyword as Python shows it: the pattern's word, a number's value.
py::object DefaultValue(const Parameter& parameter) {
  if (parameter.kind == ParameterKind::kPattern) return py::str(std::string(parameter.default_text));
  TFigureParams params;
  ConvertParameter(parameter, parameter.default_text, params);
  return py::int_(params.*parameter.member);
}

// Bytes of a str as the program keeps texts: UTF-8, with the bytes that os.fsdecode and
// read_params turn into lone surrogates (U+DC80 to U+DCFF) given back as they were. Any other
// lone surrogate has no such byte; it is kept in the bytes that "surrogatepass" gives, which
// are never a number or a pattern word, so that such a text is refused with its message.
std::string TextOf(py::handle text) {
  PyObject* bytes = PyUnicode_AsEncodedString(text.ptr(), "utf-8", "surrogateescape");
  if (bytes == nullptr) {
    PyErr_Clear();
    bytes = PyUnicode_AsEncodedString(text.ptr(), "utf-8", "surrogatepass");
    if (bytes == nullptr) throw py::error_already_set();
  }
  std::string result(PyBytes_AS_STRING(bytes), static_cast<std::size_t>(PyBytes_GET_SIZE(bytes)));
  Py_DECREF(bytes);
  return result;
}

py::str StrOf(const std::string& text) {
  PyObject* str = PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()),
                                       "surrogateescape");
  if (str == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(str);
}

// The program's own message as one printable line: NUL bytes, other controls and bytes that
// are not UTF-8 shown as escapes, so that nothing in it cuts or hides the rest.
py::str ShownMessage(const std::string& message) { return StrOf(EscapeForLine(message)); }

// Raises `type` with the Python str `message` as it is (a NUL in it stays in it).
[[noreturn]] void Raise(PyObject* type, const py::str& message) {
  PyErr_SetObject(type, message.ptr());
  throw py::error_already_set();
}

// A figure's parameters from Python values, with the texts it would store in a PNG file.
struct Figure {
  FigureTexts texts;
  TFigureParams params;
};

// NumPy's truth values (numpy.bool_, named numpy.bool in NumPy 2) offer an index as Python's
// bool does; like bool, they are refused as numbers.
bool IsNumpyBool(py::handle value) {
  const std::string_view name = Py_TYPE(value.ptr())->tp_name;
  return name == "numpy.bool_" || name == "numpy.bool";
}

// Converts `value`, the value given for parameter `i`, into `figure`. Values are converted in
// table order, so the first bad one is the one the window would report. The messages name the
// keyword and show the value as Python writes it, then the program's own message.
void ConvertValue(std::size_t i, py::handle value, Figure& figure) {
  const Parameter& parameter = kParameters[i];
  const std::string& keyword = Keywords()[i];
  const bool pattern = parameter.kind == ParameterKind::kPattern;
  if (py::isinstance<py::str>(value)) {
    figure.texts[i] = TextOf(value);
    try {
      ConvertParameter(parameter, figure.texts[i], figure.params);
    } catch (const EConvertError& e) {
      Raise(PyExc_ValueError, py::str("{}: {} is not a number ({})")
                                  .format(keyword, py::repr(value), ShownMessage(e.Message())));
    } catch (const Exception& e) {
      Raise(PyExc_ValueError, py::str("{}: {}").format(keyword, ShownMessage(e.Message())));
    }
    return;
  }
  const py::str refused = py::str("{} takes an int or a str, not {}")
                             .format(keyword, Py_TYPE(value.ptr())->tp_name);
  if (PyBool_Check(value.ptr()) || IsNumpyBool(value) || !PyIndex_Check(value.ptr())) {
    Raise(PyExc_TypeError, refused);
  }
  const py::int_ number = py::reinterpret_steal<py::int_>(PyNumber_Index(value.ptr()));
  if (!number) {
    // An object that offers an index but has none to give (a NumPy array of several values):
    // the same refusal, naming the keyword, with the object's own reason as its cause.
    if (!PyErr_ExceptionMatches(PyExc_TypeError)) throw py::error_already_set();
    py::raise_from(PyExc_TypeError, py::cast<std::string>(refused).c_str());
    throw py::error_already_set();
  }
  int overflow = 0;
  const long long v = PyLong_AsLongLongAndOverflow(number.ptr(), &overflow);
  if (pattern) {
    if (overflow != 0 || v < 0 || v >= static_cast<long long>(kPatternNames.size())) {
      Raise(PyExc_ValueError, py::str("pattern takes 0, 1, 2 or one of {}, not {}")
                                  .format(PatternNameList(), py::repr(number)));
    }
    figure.texts[i] = std::string(kPatternNames[static_cast<std::size_t>(v)]);
    figure.params.*parameter.member = static_cast<std::int32_t>(v);
    return;
  }
  if (overflow != 0 || v < std::numeric_limits<std::int32_t>::min() ||
      v > std::numeric_limits<std::int32_t>::max()) {
    Raise(PyExc_OverflowError,
          py::str("{}={} is outside the 32-bit range (-2147483648 to 2147483647)")
              .format(keyword, py::repr(number)));
  }
  figure.texts[i] = std::to_string(v);
  figure.params.*parameter.member = static_cast<std::int32_t>(v);
}

Figure FigureOf(const py::tuple& values) {
  if (values.size() != kParameterCount) {
    throw py::type_error("Figure takes the " + std::to_string(kParameterCount) +
                         " parameter values in a tuple");
  }
  Figure figure;
  for (std::size_t i = 0; i < kParameterCount; ++i) ConvertValue(i, values[i], figure);
  return figure;
}

// ---- errors ----------------------------------------------------------------------------------

// Raises the OSError subclass that the system's reason selects (FileNotFoundError,
// PermissionError, ...), naming `path` as the caller gave it.
[[noreturn]] void RaiseOsError(int error_number, py::handle path) {
  if (error_number == 0) error_number = EIO;  // a failure whose reason the system did not say
  const py::object error = py::reinterpret_borrow<py::object>(PyExc_OSError)(
      error_number, std::string(std::strerror(error_number)), path);
  PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error.ptr())), error.ptr());
  throw py::error_already_set();
}

// Where the drawing of `p` stops. DrawFigure (figure/draw_figure.h) raises in one of three
// places, in this order: the surround grating's first coordinate when its period is 0; the
// inset grating's first coordinate when its period is 0 and its loop runs (radius >= 0 and
// 250 - r <= 250 + r in 32-bit arithmetic); otherwise the inset disk, whose squared distances
// from the centre wrap to a negative number in 32 bits for a large radius.
std::string StopPlace(const TFigureParams& p) {
  if (p.SurroundPeriod == 0) return "the surround grating: surround_period is 0";
  const bool inset_loop_runs = p.Radius >= 0 && WrapSub(250, p.Radius) <= WrapAdd(250, p.Radius);
  if (inset_loop_runs && p.InsetPeriod == 0) return "the inset grating: inset_period is 0";
  return "the inset disk: with radius " + std::to_string(p.Radius) +
         " the squares of the disk's distances wrap past the 32-bit range, and a square root "
         "is taken of a negative number";
}

// The drawing's stop as the Python side raises it: its kind ("zero" for a division by zero,
// "invalid" for an invalid operation) and an English message naming where the figure stopped,
// ending in the program's own message.
py::tuple Stop(DrawingStop stop, const TFigureParams& params) {
  const bool zero = stop == DrawingStop::kZeroDivide;
  const std::string english =
      std::string(zero ? "division by zero" : "invalid operation") + " in " + StopPlace(params);
  const py::str shown = ShownMessage(DrawingStopMessage(stop));
  return py::make_tuple(zero ? "zero" : "invalid", py::str("{} ({})").format(english, shown));
}

// ---- drawing -----------------------------------------------------------------------------

// The five levels that decide whether a figure is grey (PaintsOnlyGrey, figure/draw_figure.h).
constexpr std::array<std::int32_t TFigureParams::*, 5> kLevels = {
    &TFigureParams::InsetLow, &TFigureParams::InsetHigh, &TFigureParams::SurroundLow,
    &TFigureParams::SurroundHigh, &TFigureParams::Background};

bool IsGreyLevel(std::int32_t level) { return level >= 0 && level <= 255; }

// ValueError naming the levels of `figure` outside 0 to 255, for a grey picture.
void CheckGrey(const Figure& figure) {
  std::string outside;
  for (std::size_t i = 0; i < kParameterCount; ++i) {
    const auto member = kParameters[i].member;
    if (std::find(kLevels.begin(), kLevels.end(), member) == kLevels.end()) continue;
    if (IsGreyLevel(figure.params.*member)) continue;
    if (!outside.empty()) outside += ", ";
    outside += Keywords()[i] + "=" + std::to_string(figure.params.*member);
  }
  if (outside.empty()) return;
  Raise(PyExc_ValueError,
        py::str("mode 'L' draws grey levels 0 to 255 only, and {} would paint colours; "
                "draw this figure with mode 'RGB'")
            .format(outside));
}

void SwapRedAndBlue(std::uint8_t* bytes) {
  for (std::size_t i = 0; i < Raster::kByteCount; i += 3) std::swap(bytes[i], bytes[i + 2]);
}

// A writable buffer of exactly `size` bytes, C-contiguous (the Python side checks the array's
// shape, dtype and layout; this holds the core to what it writes).
Py_buffer WritableBuffer(py::handle picture, std::size_t size) {
  Py_buffer view;
  if (PyObject_GetBuffer(picture.ptr(), &view, PyBUF_WRITABLE | PyBUF_C_CONTIGUOUS) != 0) {
    throw py::error_already_set();
  }
  if (static_cast<std::size_t>(view.len) != size) {
    PyBuffer_Release(&view);
    throw py::value_error("the picture buffer must hold " + std::to_string(size) + " bytes");
  }
  return view;
}

// Draws `figure` into `picture`, a writable buffer: 750,000 red-green-blue bytes, or with
// `grey` 250,000 grey levels (ValueError first when a level would paint a colour). Returns
// None, or the (kind, message) of the drawing's stop, the picture then holding what was
// painted until it.
// A UserWarning when a drawing's notes say its bytes may not be repeated on another processor.
void WarnIfUncertain(bool sine_uncertain) {
  if (sine_uncertain && PyErr_WarnEx(PyExc_UserWarning, kSineUncertainMessage, 2) != 0) {
    throw py::error_already_set();  // warnings made errors
  }
}

py::object DrawInto(const Figure& figure, py::handle picture, bool grey) {
  if (grey) CheckGrey(figure);
  Py_buffer view = WritableBuffer(picture, grey ? GreyRaster::kByteCount : Raster::kByteCount);
  auto* bytes = static_cast<std::uint8_t*>(view.buf);
  std::optional<DrawingStop> error;
  FigureNotes notes;
  {
    py::gil_scoped_release unlocked;
    if (grey) {
      error = DrawOnNewPicture(*new (bytes) GreyRaster(GreyRaster::Unfilled{}), figure.params,
                               &notes);
    } else {
      Raster* raster = new (bytes) Raster(Raster::Unfilled{});
      error = DrawOnNewPicture(*raster, figure.params, &notes);
      if (!PaintsOnlyGrey(figure.params)) SwapRedAndBlue(bytes);
    }
  }
  PyBuffer_Release(&view);
  WarnIfUncertain(notes.sine_uncertain);
  if (error) return Stop(*error, figure.params);
  return py::none();
}

// ---- files -----------------------------------------------------------------------------------

// `file` (the path's bytes, as os.fsencode gives them) as the C string the system takes;
// ValueError for a NUL in it, which would end the name there, as open() refuses it.
const std::string& CheckedPath(const std::string& file, py::handle shown) {
  if (file.find('\0') != std::string::npos) {
    Raise(PyExc_ValueError, py::str("embedded null byte in the path {}").format(py::repr(shown)));
  }
  return file;
}

PictureFormat FormatOf(const std::string& path, py::handle format) {
  std::optional<PictureFormat> asked;
  if (!format.is_none()) {
    if (!py::isinstance<py::str>(format)) {
      throw py::type_error("format takes a str ('bmp' or 'png') or None");
    }
    std::string name = TextOf(format);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (name == "bmp") {
      asked = PictureFormat::kBmp;
    } else if (name == "png") {
      asked = PictureFormat::kPng;
    } else {
      Raise(PyExc_ValueError, py::str("unknown format {} (bmp or png)").format(py::repr(format)));
    }
  }
  // The renderer's rule: the name's suffix decides, format= where the name says nothing.
  try {
    return FormatFor(path, asked, "format=");
  } catch (const UsageError& e) {
    Raise(PyExc_ValueError, ShownMessage(e.Message()));
  }
}

// Writes `bytes` to `file` with WriteFile, waiting for a named pipe's reader, on a thread of
// its own, while this thread looks at Python's signals every 50 ms. A signal whose handler
// raises (Ctrl-C: KeyboardInterrupt) cancels the save, which then ends as a failed one (the old
// file as it was, no temporary left, the pipe never opened), and that exception is raised.
// Called with the GIL held; waits without it. Returns the system's reason of a failed save.
std::optional<int> WriteWatchingSignals(const std::string& file,
                                        std::span<const std::uint8_t> bytes) {
  std::atomic<bool> cancel{false};
  WriteLimits limits;
  limits.cancel = &cancel;
  auto writing = std::async(std::launch::async, [&]() -> std::optional<int> {
    try {
      WriteFile(file, bytes, PipeWait::kWaitForReader, nullptr, limits);
    } catch (const EFCreateError& e) {
      return e.ErrorNumber();
    } catch (const EWriteError& e) {
      return e.ErrorNumber();
    }
    return std::nullopt;
  });
  for (;;) {
    std::future_status status;
    {
      py::gil_scoped_release unlocked;
      status = writing.wait_for(std::chrono::milliseconds(50));
    }
    if (status == std::future_status::ready) return writing.get();
    if (PyErr_CheckSignals() != 0) {
      cancel = true;
      {
        py::gil_scoped_release unlocked;
        writing.wait();
      }
      throw py::error_already_set();
    }
  }
}

// Writes the picture file of `figure` to `file`, as gratings-render does (with --keep-partial
// when `keep_partial` is set). Returns None, or the (kind, message) of the drawing's stop:
// then no file is written, unless `keep_partial` asks for the picture as painted until then.
py::object Save(const Figure& figure, const std::string& file_bytes, py::handle shown,
                py::handle format, bool keep_partial) {
  const std::string& file = CheckedPath(file_bytes, shown);
  const PictureFormat picture_format = FormatOf(file, format);
  RenderedFigure rendered;
  {
    py::gil_scoped_release unlocked;
    rendered = RenderFigure(figure.texts, figure.params, picture_format, keep_partial);
  }
  WarnIfUncertain(rendered.sine_uncertain);
  if (!rendered.file.empty()) {
    if (const std::optional<int> write_error = WriteWatchingSignals(file, rendered.file)) {
      RaiseOsError(*write_error, shown);
    }
  }
  if (rendered.draw_error) return Stop(*rendered.draw_error, figure.params);
  return py::none();
}

// The picture file of `figure` as bytes, for a file object: (bytes, None), or when the drawing
// stops (bytes of the picture as painted until then with `keep_partial`, else None; the stop's
// (kind, message)). `name`, the file object's name ("" without one), decides the format as a
// path's does.
py::tuple Render(const Figure& figure, py::handle name, py::handle format, bool keep_partial) {
  const PictureFormat picture_format = FormatOf(TextOf(name), format);
  RenderedFigure rendered;
  {
    py::gil_scoped_release unlocked;
    rendered = RenderFigure(figure.texts, figure.params, picture_format, keep_partial);
  }
  WarnIfUncertain(rendered.sine_uncertain);
  py::object file = py::none();
  if (!rendered.file.empty()) {
    file = py::bytes(reinterpret_cast<const char*>(rendered.file.data()), rendered.file.size());
  }
  py::object stop = py::none();
  if (rendered.draw_error) stop = Stop(*rendered.draw_error, figure.params);
  return py::make_tuple(file, stop);
}

// The nine texts kept in the PNG file open at `stream`, in table order; `file` names it in the
// messages.
py::tuple ReadTexts(std::FILE* stream, const std::string& file) {
  FigureTexts texts;
  std::optional<std::string> error;
  {
    py::gil_scoped_release unlocked;
    try {
      texts = ReadFigureTextsFromPng(stream, file);
    } catch (const Exception& e) {
      error = e.Message();
    }
  }
  // A figure's pattern is one of its words; a file holding another one makes no figure.
  const std::string& pattern = texts[kPatternParameter];
  if (!error && std::find(kPatternNames.begin(), kPatternNames.end(), pattern) == kPatternNames.end()) {
    error = "'" + file + "': " + kParametersKeyword + " holds the pattern '" + pattern +
            "', which is not " + PatternNameList();
  }
  if (error) Raise(PyExc_ValueError, StrOf(*error));
  py::tuple result(kParameterCount);
  for (std::size_t i = 0; i < kParameterCount; ++i) result[i] = StrOf(texts[i]);
  return result;
}

// The nine texts kept in a PNG file's bytes, `data` (any buffer); `name` names them in the
// messages.
py::tuple ReadParamsFromBytes(py::handle data, py::handle name) {
  Py_buffer view;
  if (PyObject_GetBuffer(data.ptr(), &view, PyBUF_SIMPLE) != 0) throw py::error_already_set();
  const std::unique_ptr<Py_buffer, void (*)(Py_buffer*)> release(&view, &PyBuffer_Release);
  // (An empty buffer is a stream at its end: glibc 2.22 and later.)
  static char nothing = 0;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> stream(
      fmemopen(view.len == 0 ? &nothing : view.buf, static_cast<std::size_t>(view.len), "r"),
      &std::fclose);
  if (!stream) RaiseOsError(errno, name);
  return ReadTexts(stream.get(), TextOf(name));
}

// The nine texts kept in the PNG file `file`, in table order.
py::tuple ReadParams(const std::string& file_bytes, py::handle shown) {
  const std::string& file = CheckedPath(file_bytes, shown);
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> stream(std::fopen(file.c_str(), "rb"),
                                                         &std::fclose);
  if (!stream) RaiseOsError(errno, shown);
  // A folder opens for reading here; open() refuses it, and so does this.
  struct stat status;
  if (fstat(fileno(stream.get()), &status) == 0 && S_ISDIR(status.st_mode)) {
    RaiseOsError(EISDIR, shown);
  }
  return ReadTexts(stream.get(), file);
}

}  // namespace
}  // namespace gratings

PYBIND11_MODULE(_gratings, m) {
  using namespace gratings;
  m.doc() = "The compiled core of the gratings package; use the functions of gratings itself.";

  py::class_<Figure>(m, "Figure",
                     "One figure's parameters, converted from the nine values given for them "
                     "(in table order), with the texts a PNG file keeps.")
      .def(py::init([](const py::tuple& values) { return FigureOf(values); }), py::arg("values"))
      .def_property_readonly("texts",
                             [](const Figure& figure) {
                               py::tuple texts(kParameterCount);
                               for (std::size_t i = 0; i < kParameterCount; ++i) {
                                 texts[i] = StrOf(figure.texts[i]);
                               }
                               return texts;
                             })
      .def("draw_into", &DrawInto, py::arg("picture"), py::arg("grey"))
      .def(
          "save",
          [](const Figure& figure, const py::bytes& file, py::handle shown, py::handle format,
             bool keep_partial) {
            return Save(figure, std::string(file), shown, format, keep_partial);
          },
          py::arg("file"), py::arg("shown"), py::arg("format"), py::arg("keep_partial"))
      .def(
          "render",
          &Render,
          py::arg("name"), py::arg("format"), py::arg("keep_partial"));
  m.def(
      "read_params_from_bytes",
      &ReadParamsFromBytes,
      py::arg("data"), py::arg("name"));
  m.def(
      "read_params",
      [](const py::bytes& file, py::handle shown) { return ReadParams(std::string(file), shown); },
      py::arg("file"), py::arg("shown"));

  py::tuple keywords(kParameterCount), default_values(kParameterCount), help(kParameterCount);
  py::dict defaults;
  for (std::size_t i = 0; i < kParameterCount; ++i) {
    keywords[i] = py::str(Keywords()[i]);
    default_values[i] = DefaultValue(kParameters[i]);
    help[i] = py::str(std::string(kParameters[i].help));
    defaults[py::str(Keywords()[i])] = py::str(std::string(kParameters[i].default_text));
  }
  m.attr("KEYWORDS") = keywords;              // in table order
  m.attr("DEFAULT_VALUES") = default_values;  // as draw()'s signature shows them
  m.attr("HELP") = help;                      // one line per keyword
  m.attr("DEFAULTS") = defaults;              // the window's initial texts
  py::tuple patterns(kPatternNames.size());
  for (std::size_t i = 0; i < kPatternNames.size(); ++i) {
    patterns[i] = py::str(std::string(kPatternNames[i]));
  }
  m.attr("PATTERNS") = patterns;
  // The self-test's table: (name, options, the nine texts in table order, keep_partial, the stop
  // as "EInvalidOp", "EZeroDivide" or "", the BMP file's SHA-256) for each reference figure.
  py::list reference;
  for (const ReferenceFigure& figure : ReferenceFigures()) {
    py::tuple texts(kParameterCount);
    for (std::size_t i = 0; i < kParameterCount; ++i) texts[i] = StrOf(figure.texts[i]);
    reference.append(py::make_tuple(figure.name, figure.options, texts, figure.keep_partial,
                                    figure.stop, figure.bmp_sha256));
  }
  m.attr("REFERENCE_FIGURES") = py::tuple(reference);
  m.attr("__version__") = GRATINGS_VERSION;
}
