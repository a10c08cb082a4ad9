// The Python module gratings: the figure as a NumPy array, its picture file and the texts kept
// in a PNG file, for experiment scripts. Built from the same figure, parameter and saving code
// as the two programs; the keyword names, their defaults and the pattern words come from the
// parameter table.
//
// Conventions (those of NumPy and Pillow): pictures are (500, 500, 3) uint8 arrays, rows top to
// bottom, channels red, green, blue; a value that does not convert raises ValueError, a value
// outside the 32-bit range OverflowError, a file that cannot be read or written an OSError
// subclass carrying the path and the reason. Drawing and writing run without the GIL.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>

#include "figure/canvas.h"
#include "figure/draw_figure.h"
#include "figure/raster.h"
#include "parameters/figure_texts.h"
#include "parameters/parameter_table.h"
#include "runtime/errors.h"
#include "figure_file/figure_file.h"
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
// read_params turn into lone surrogates given back as they were.
std::string TextOf(py::handle text) {
  PyObject* bytes = PyUnicode_AsEncodedString(text.ptr(), "utf-8", "surrogateescape");
  if (bytes == nullptr) throw py::error_already_set();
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

// A figure's parameters from Python values, with the texts it would store in a PNG file.
struct Figure {
  FigureTexts texts;
  TFigureParams params;
};

// Converts `value`, the value given for `parameter`, into `figure`. Values are converted in
// table order, so the first bad one is the one the window would report.
void ConvertValue(std::size_t i, py::handle value, Figure& figure) {
  const Parameter& parameter = kParameters[i];
  const bool pattern = parameter.kind == ParameterKind::kPattern;
  if (py::isinstance<py::str>(value)) {
    figure.texts[i] = TextOf(value);
    try {
      ConvertParameter(parameter, figure.texts[i], figure.params);
    } catch (const Exception& e) {
      throw py::value_error(e.Message());
    }
    return;
  }
  if (PyBool_Check(value.ptr()) || !PyIndex_Check(value.ptr())) {
    throw py::type_error(Keywords()[i] + " takes an int or a str, not " +
                         std::string(Py_TYPE(value.ptr())->tp_name));
  }
  const py::int_ number = py::reinterpret_steal<py::int_>(PyNumber_Index(value.ptr()));
  if (!number) throw py::error_already_set();
  int overflow = 0;
  const long long v = PyLong_AsLongLongAndOverflow(number.ptr(), &overflow);
  if (pattern) {
    if (overflow != 0 || v < 0 || v >= static_cast<long long>(kPatternNames.size())) {
      throw py::value_error("pattern takes 0, 1, 2 or one of " + PatternNameList() + ", not " +
                            std::string(py::repr(number)));
    }
    figure.texts[i] = std::string(kPatternNames[static_cast<std::size_t>(v)]);
    figure.params.*parameter.member = static_cast<std::int32_t>(v);
    return;
  }
  if (overflow != 0 || v < std::numeric_limits<std::int32_t>::min() ||
      v > std::numeric_limits<std::int32_t>::max()) {
    PyErr_Format(PyExc_OverflowError, "%s=%S is outside the 32-bit range (-2147483648 to 2147483647)",
                 Keywords()[i].c_str(), number.ptr());
    throw py::error_already_set();
  }
  figure.texts[i] = std::to_string(v);
  figure.params.*parameter.member = static_cast<std::int32_t>(v);
}

// ---- errors ----------------------------------------------------------------------------------

struct ErrorTypes {
  py::object figure, invalid_operation, zero_divide;
};
ErrorTypes& Errors() {
  static ErrorTypes* types = new ErrorTypes();  // lives as long as the interpreter
  return *types;
}

// Raises the FigureError subclass of the drawing error `message`, with the picture as painted.
[[noreturn]] void RaiseFigureError(const std::string& message, py::object picture) {
  const py::object& type =
      message == EZeroDivide().Message() ? Errors().zero_divide : Errors().invalid_operation;
  py::object error = type(message);
  error.attr("picture") = std::move(picture);
  PyErr_SetObject(type.ptr(), error.ptr());
  throw py::error_already_set();
}

// Raises the OSError subclass that the system's reason selects (FileNotFoundError,
// PermissionError, ...), naming `path` as the caller gave it.
[[noreturn]] void RaiseOsError(int error_number, py::handle path) {
  if (error_number == 0) error_number = EIO;  // a failure whose reason the system did not say
  const py::object error = py::reinterpret_borrow<py::object>(PyExc_OSError)(
      error_number, std::string(std::strerror(error_number)), path);
  PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error.ptr())), error.ptr());
  throw py::error_already_set();
}

// ---- drawing -----------------------------------------------------------------------------

// Whether every pixel of the figure is a grey (red = green = blue), so that the picture's
// blue-green-red bytes are already its red-green-blue ones. Every level a figure paints lies
// between the low and high level of its grating (a line level rounds a value between them; a
// plaid's level is the sum of two truncated halves of such values) or is the background, and
// a level from 0 to 255 is painted as that grey.
bool PaintsOnlyGrey(const TFigureParams& p) {
  const auto grey = [](std::int32_t level) { return level >= 0 && level <= 255; };
  return grey(p.Background) && grey(p.InsetLow) && grey(p.InsetHigh) && grey(p.SurroundLow) &&
         grey(p.SurroundHigh);
}

void SwapRedAndBlue(std::uint8_t* bytes) {
  for (std::size_t i = 0; i < Raster::kByteCount; i += 3) std::swap(bytes[i], bytes[i + 2]);
}

// Paints the figure into the 750,000 bytes at `bytes` as red-green-blue pixels. Gives the
// message of the error that stopped the drawing, with the picture as painted until then
// (drawn again from white, as a new picture starts). Runs without the GIL.
std::optional<std::string> DrawInto(std::uint8_t* bytes, const TFigureParams& params) {
  Raster* raster = new (bytes) Raster(Raster::Unfilled{});
  TCanvas canvas(*raster);
  std::optional<std::string> error;
  try {
    DrawFigure(canvas, params);
  } catch (const Exception& e) {
    error = e.Message();
    std::memset(raster->Bytes(), 0xFF, Raster::kByteCount);
    try {
      DrawFigure(canvas, params);
    } catch (const Exception&) {
      // the same error again, at the same place
    }
  }
  if (!PaintsOnlyGrey(params)) SwapRedAndBlue(raster->Bytes());
  return error;
}

using Picture = py::array_t<std::uint8_t, py::array::c_style>;

Picture NewPicture() {
  return Picture({Raster::kHeight, Raster::kWidth, Raster::kBytesPerPixel});
}

// `out` as the picture to draw into; ValueError unless it is a writeable C-contiguous
// (500, 500, 3) uint8 NumPy array.
py::array CheckedOut(py::handle out) {
  if (!py::isinstance<py::array>(out)) {
    throw py::value_error("out must be a numpy.ndarray, not " +
                          std::string(Py_TYPE(out.ptr())->tp_name));
  }
  py::array array = py::reinterpret_borrow<py::array>(out);
  const bool shape = array.ndim() == 3 && array.shape(0) == Raster::kHeight &&
                     array.shape(1) == Raster::kWidth && array.shape(2) == Raster::kBytesPerPixel;
  if (!shape) {
    throw py::value_error("out must have the shape (500, 500, 3), not " +
                          std::string(py::str(array.attr("shape"))));
  }
  if (!array.dtype().is(py::dtype::of<std::uint8_t>())) {
    throw py::value_error("out must have the dtype uint8, not " + std::string(py::str(array.dtype())));
  }
  if (!(array.flags() & py::array::c_style)) throw py::value_error("out must be C-contiguous");
  if (!array.writeable()) throw py::value_error("out must be writeable");
  return array;
}

// Draws `figure` into `picture`, raising the FigureError of a drawing that stops.
void DrawPicture(const Figure& figure, const py::array& picture) {
  auto* bytes = static_cast<std::uint8_t*>(const_cast<void*>(picture.data()));
  std::optional<std::string> error;
  {
    py::gil_scoped_release unlocked;
    error = DrawInto(bytes, figure.params);
  }
  if (error) RaiseFigureError(*error, picture);
}

// ---- the module's functions ----------------------------------------------------------------

Figure FigureOf(const std::array<py::object, kParameterCount>& values) {
  Figure figure;
  for (std::size_t i = 0; i < kParameterCount; ++i) ConvertValue(i, values[i], figure);
  return figure;
}

py::array Draw(py::object p0, py::object p1, py::object p2, py::object p3, py::object p4,
               py::object p5, py::object p6, py::object p7, py::object p8, py::object out) {
  static_assert(kParameterCount == 9, "Draw takes one argument per parameter");
  const Figure figure = FigureOf({p0, p1, p2, p3, p4, p5, p6, p7, p8});
  const py::array picture = out.is_none() ? py::array(NewPicture()) : CheckedOut(out);
  DrawPicture(figure, picture);
  return picture;
}

// The path as bytes, the way os.fsencode gives it (str, bytes or os.PathLike).
std::string PathBytes(py::handle path) {
  const py::bytes bytes = py::module_::import("os").attr("fsencode")(path);
  return std::string(bytes);
}

PictureFormat FormatOf(const std::string& path, py::handle format) {
  std::string name;
  if (format.is_none()) {
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
      name = path.substr(dot + 1);
    }
  } else if (py::isinstance<py::str>(format)) {
    name = py::str(format);
  } else {
    throw py::type_error("format takes a str ('bmp' or 'png') or None");
  }
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (name == "bmp") return PictureFormat::kBmp;
  if (name == "png") return PictureFormat::kPng;
  if (format.is_none()) {
    throw py::value_error("the file name does not end in .bmp or .png; give format='bmp' or "
                          "format='png'");
  }
  throw py::value_error("unknown format '" + name + "' (bmp or png)");
}

void Save(py::object path, py::object format, py::kwargs params) {
  std::array<py::object, kParameterCount> values;
  for (const auto& [key, value] : params) {
    const std::string keyword = py::str(key);
    const auto at = std::find(Keywords().begin(), Keywords().end(), keyword);
    if (at == Keywords().end()) {
      throw py::type_error("save() got an unexpected keyword argument '" + keyword + "'");
    }
    values[static_cast<std::size_t>(at - Keywords().begin())] =
        py::reinterpret_borrow<py::object>(value);
  }
  for (std::size_t i = 0; i < kParameterCount; ++i) {
    // A parameter not given keeps its default text, as gratings-render stores it.
    if (!values[i]) values[i] = py::str(std::string(kParameters[i].default_text));
  }
  const Figure figure = FigureOf(values);
  const std::string file = PathBytes(path);
  const PictureFormat picture_format = FormatOf(file, format);
  const py::object shown_path = py::module_::import("os").attr("fspath")(path);

  RenderedFigure rendered;
  std::optional<int> write_error;  // the system's reason
  {
    py::gil_scoped_release unlocked;
    rendered = RenderFigure(figure.texts, figure.params, picture_format, false);
    if (!rendered.draw_error) {
      try {
        WriteFile(file, rendered.file, PipeWait::kWaitForReader);
      } catch (const EFCreateError& e) {
        write_error = e.ErrorNumber();
      } catch (const EWriteError& e) {
        write_error = e.ErrorNumber();
      }
    }
  }
  if (rendered.draw_error) {
    // The picture as painted until the error, for the exception; no file is written.
    DrawPicture(figure, NewPicture());
  }
  if (write_error) RaiseOsError(*write_error, shown_path);
}

py::dict ReadParams(py::object path) {
  const std::string file = PathBytes(path);
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> stream(std::fopen(file.c_str(), "rb"),
                                                         &std::fclose);
  if (!stream) RaiseOsError(errno, py::module_::import("os").attr("fspath")(path));
  FigureTexts texts;
  std::optional<std::string> error;
  {
    py::gil_scoped_release unlocked;
    try {
      texts = ReadFigureTextsFromPng(stream.get(), file);
    } catch (const Exception& e) {
      error = e.Message();
    }
  }
  if (error) throw py::value_error(std::string(StrOf(*error)));
  py::dict result;
  for (std::size_t i = 0; i < kParameterCount; ++i) result[py::str(Keywords()[i])] = StrOf(texts[i]);
  return result;
}

// ---- docstrings, made from the parameter table ----------------------------------------------

std::string ParameterDocs() {
  std::string doc;
  for (std::size_t i = 0; i < kParameterCount; ++i) {
    const Parameter& parameter = kParameters[i];
    doc += Keywords()[i] + " : int or str, default " +
           std::string(py::repr(DefaultValue(parameter))) + "\n    " + std::string(parameter.help);
    if (parameter.kind == ParameterKind::kPattern) {
      doc += ": " + PatternNameList() + ", or its number 0, 1 or 2";
    }
    doc += ".\n";
  }
  return doc;
}

const char* DrawDoc() {
  static const std::string doc =
      "Draw the figure and return it as a NumPy array.\n"
      "\n"
      "The picture is the one the window shows and the files hold, bit for bit: 500 x 500\n"
      "pixels, rows top to bottom, channels red, green, blue.\n"
      "\n"
      "Each value may be an int (a 32-bit value; OverflowError outside -2147483648 to\n"
      "2147483647) or a str converted exactly as the window converts its fields (\"255\",\n"
      "\" 12\", \"$1F\", \"0x1F\", ...).\n"
      "\n"
      "Parameters\n"
      "----------\n" +
      ParameterDocs() +
      "out : numpy.ndarray, optional\n"
      "    A C-contiguous (500, 500, 3) uint8 array to draw into instead of a new one.\n"
      "\n"
      "Returns\n"
      "-------\n"
      "numpy.ndarray\n"
      "    The picture, shape (500, 500, 3), dtype uint8 (`out` when given).\n"
      "\n"
      "Raises\n"
      "------\n"
      "ValueError\n"
      "    A text that does not convert (the message is the window's), an unknown pattern,\n"
      "    or an `out` of the wrong shape, dtype or layout (then nothing is drawn).\n"
      "OverflowError\n"
      "    An int outside the 32-bit range.\n"
      "FigureError\n"
      "    The drawing stopped: InvalidOperationError or ZeroDivideError. The exception's\n"
      "    `picture` holds the picture as painted until then.\n"
      "\n"
      "Examples\n"
      "--------\n"
      ">>> import gratings\n"
      ">>> picture = gratings.draw(pattern=\"plaid\", radius=150)\n"
      ">>> picture.shape\n"
      "(500, 500, 3)\n";
  return doc.c_str();
}

const char* SaveDoc() {
  static const std::string doc =
      "Draw the figure and write its picture file.\n"
      "\n"
      "Writes exactly the file gratings-render writes for the same texts: a 24-bit BMP file,\n"
      "or a PNG file that keeps the nine texts (read_params gives them back) and the\n"
      "program's version. The file is written the way the programs write it: an existing\n"
      "file keeps its owner, mode and links and is never left half-written.\n"
      "\n"
      "Parameters\n"
      "----------\n"
      "path : str, bytes or os.PathLike\n"
      "    The file to write; the name is used byte for byte.\n"
      "format : {'bmp', 'png'}, optional\n"
      "    The file format; by default taken from the suffix of `path` (.bmp or .png).\n"
      "**params\n"
      "    The figure's parameters, as for draw(); a parameter not given is stored with its\n"
      "    default text.\n"
      "\n"
      "Raises\n"
      "------\n"
      "OSError\n"
      "    The file cannot be written (a subclass such as PermissionError or\n"
      "    FileNotFoundError, with the path and the reason).\n"
      "ValueError, OverflowError, FigureError\n"
      "    As for draw(); then no file is written.\n"
      "\n"
      "Examples\n"
      "--------\n"
      ">>> gratings.save(\"figure.png\", inset_period=8)\n";
  return doc.c_str();
}

constexpr char kReadParamsDoc[] =
    "Return the nine texts kept in a PNG file that gratings-render or save() wrote.\n"
    "\n"
    "The result is a dict from keyword to text, in the order of draw()'s parameters, so\n"
    "``gratings.save(\"copy.png\", **gratings.read_params(\"figure.png\"))`` makes the same\n"
    "figure again.\n"
    "\n"
    "Parameters\n"
    "----------\n"
    "path : str, bytes or os.PathLike\n"
    "\n"
    "Raises\n"
    "------\n"
    "OSError\n"
    "    The file cannot be opened.\n"
    "ValueError\n"
    "    The file is not a PNG file, is damaged (a checksum of any of its chunks does not\n"
    "    match), holds no parameter text, two of them, or one of more than 1 MiB (the\n"
    "    message names the file).\n";

}  // namespace
}  // namespace gratings

PYBIND11_MODULE(_gratings, m) {
  using namespace gratings;
  m.doc() = "The exact grating illusion figure as NumPy arrays and picture files.";

  py::object arithmetic_error = py::reinterpret_borrow<py::object>(PyExc_ArithmeticError);
  py::object zero_division_error = py::reinterpret_borrow<py::object>(PyExc_ZeroDivisionError);
  const auto new_error = [&](const char* name, const char* doc, py::object bases) {
    const std::string qualified = std::string("gratings.") + name;
    PyObject* type = PyErr_NewExceptionWithDoc(qualified.c_str(), doc, bases.ptr(), nullptr);
    if (type == nullptr) throw py::error_already_set();
    py::object object = py::reinterpret_steal<py::object>(type);
    m.attr(name) = object;
    return object;
  };
  Errors().figure = new_error(
      "FigureError",
      "The drawing of a figure stopped with an error. `picture` holds the picture as\n"
      "painted until then, as gratings-render --keep-partial writes it.",
      arithmetic_error);
  Errors().invalid_operation = new_error(
      "InvalidOperationError",
      "The drawing stopped at an invalid floating-point operation (0 / 0, or the square root\n"
      "of a negative number).",
      Errors().figure);
  Errors().zero_divide = new_error(
      "ZeroDivideError", "The drawing stopped at a floating-point division by zero.",
      py::make_tuple(Errors().figure, zero_division_error));

  static_assert(kParameterCount == 9);
  const auto arg = [](std::size_t i) {
    return py::arg(Keywords()[i].c_str()) = DefaultValue(kParameters[i]);
  };
  m.def("draw", &Draw, arg(0), arg(1), arg(2), arg(3), arg(4), arg(5), arg(6), arg(7), arg(8),
        py::kw_only(), py::arg("out") = py::none(), DrawDoc());
  m.def("save", &Save, py::arg("path"), py::kw_only(), py::arg("format") = py::none(),
        SaveDoc());
  m.def("read_params", &ReadParams, py::arg("path"), kReadParamsDoc);

  py::dict defaults;
  for (std::size_t i = 0; i < kParameterCount; ++i) {
    defaults[py::str(Keywords()[i])] = py::str(std::string(kParameters[i].default_text));
  }
  m.attr("DEFAULTS") = defaults;
  py::tuple patterns(kPatternNames.size());
  for (std::size_t i = 0; i < kPatternNames.size(); ++i) {
    patterns[i] = py::str(std::string(kPatternNames[i]));
  }
  m.attr("PATTERNS") = patterns;
  m.attr("__version__") = GRATINGS_VERSION;
}
