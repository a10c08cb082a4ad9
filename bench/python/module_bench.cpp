// Speed of the Python module, called as a script calls it. BM_PythonFill (NumPy's a.fill(255)
// on a picture-sized array, through the same call path) is the floor the others are read
// against; BM_PythonDrawGrey and BM_PythonDrawGreyInto (mode "L") are read against
// BM_PythonDraw and BM_PythonDrawInto; BM_PythonDrawThreads at 1 and 2 threads gives the
// throughput of drawing at once.
//
// The embedded interpreter is the one the module was built for (GRATINGS_PYTHON_EXECUTABLE),
// whatever python3 comes first on PATH: left to itself, it would look itself up on PATH and
// take that one's library folders.
#include <benchmark/benchmark.h>
#include <pybind11/embed.h>
#include <pybind11/numpy.h>

#include <optional>

namespace py = pybind11;

namespace {

struct Module {
  py::object draw, numpy;
};
std::optional<Module> module;

py::object NewPicture(bool grey = false) {
  const py::tuple shape = grey ? py::make_tuple(500, 500) : py::make_tuple(500, 500, 3);
  return module->numpy.attr("empty")(shape, module->numpy.attr("uint8"));
}

// Calls `callable(*args, **kwargs)` once per iteration; the caller holds the GIL.
void Run(benchmark::State& state, const py::object& callable, const py::tuple& args,
         const py::dict& kwargs) {
  for (auto _ : state) {
    PyObject* result = PyObject_Call(callable.ptr(), args.ptr(), kwargs.ptr());
    if (result == nullptr) {
      state.SkipWithError("the call raised");
      PyErr_Clear();
      break;
    }
    Py_DECREF(result);
  }
}

void BM_PythonFill(benchmark::State& state) {
  py::gil_scoped_acquire gil;
  Run(state, NewPicture().attr("fill"), py::make_tuple(255), py::dict());
}
BENCHMARK(BM_PythonFill)->UseRealTime();

void BM_PythonDrawInto(benchmark::State& state) {
  py::gil_scoped_acquire gil;
  Run(state, module->draw, py::tuple(), py::dict(py::arg("out") = NewPicture()));
}
BENCHMARK(BM_PythonDrawInto)->UseRealTime();

void BM_PythonDraw(benchmark::State& state) {
  py::gil_scoped_acquire gil;
  Run(state, module->draw, py::tuple(), py::dict());
}
BENCHMARK(BM_PythonDraw)->UseRealTime();

void BM_PythonDrawGreyInto(benchmark::State& state) {
  py::gil_scoped_acquire gil;
  Run(state, module->draw, py::tuple(),
      py::dict(py::arg("out") = NewPicture(true), py::arg("mode") = "L"));
}
BENCHMARK(BM_PythonDrawGreyInto)->UseRealTime();

void BM_PythonDrawGrey(benchmark::State& state) {
  py::gil_scoped_acquire gil;
  Run(state, module->draw, py::tuple(), py::dict(py::arg("mode") = "L"));
}
BENCHMARK(BM_PythonDrawGrey)->UseRealTime();

// Each thread draws into its own array; the GIL is taken for each call and given up while
// the figure is drawn.
void BM_PythonDrawThreads(benchmark::State& state) {
  std::optional<py::dict> kwargs;
  std::optional<py::tuple> args;
  {
    py::gil_scoped_acquire gil;
    kwargs.emplace(py::arg("out") = NewPicture());
    args.emplace();
  }
  for (auto _ : state) {
    py::gil_scoped_acquire gil;
    PyObject* result = PyObject_Call(module->draw.ptr(), args->ptr(), kwargs->ptr());
    if (result == nullptr) {
      state.SkipWithError("the call raised");
      PyErr_Clear();
      break;
    }
    Py_DECREF(result);
  }
  state.SetItemsProcessed(state.iterations());
  py::gil_scoped_acquire gil;
  kwargs.reset();
  args.reset();
}
BENCHMARK(BM_PythonDrawThreads)->Threads(1)->Threads(2)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  PyConfig config;
  PyConfig_InitPythonConfig(&config);
  // The interpreter's own path: its prefix, standard library and site folders follow from it.
  const PyStatus status =
      PyConfig_SetBytesString(&config, &config.executable, GRATINGS_PYTHON_EXECUTABLE);
  if (PyStatus_Exception(status)) Py_ExitStatusException(status);
  py::scoped_interpreter interpreter(&config);
  py::module_::import("sys").attr("path").attr("insert")(0, GRATINGS_PYTHON_PACKAGE_PARENT);
  module = Module{py::module_::import("gratings").attr("draw"), py::module_::import("numpy")};
  {
    py::gil_scoped_release released;  // each benchmark takes the GIL itself
    benchmark::RunSpecifiedBenchmarks();
  }
  module.reset();
  benchmark::Shutdown();
  return 0;
}
