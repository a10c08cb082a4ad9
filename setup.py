"""Builds the Python module gratings with this project's CMake, for the interpreter running
setuptools (pip install ., python3 -m build): the compiled core is the CMake target
gratings_python, built without the window, the tests and the benchmarks; the Python files come
from src/python/gratings."""

import os
import pathlib
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = pathlib.Path(__file__).resolve().parent


def version():
    text = (ROOT / "CMakeLists.txt").read_text(encoding="utf-8")
    return re.search(r"project\(gratings VERSION ([0-9.]+)", text).group(1)


class CMakeExtension(Extension):
    def __init__(self, name, target):
        super().__init__(name, sources=[])
        self.target = target


class CMakeBuild(build_ext):
    """Configures and builds the extension's CMake target in build_temp, then copies the
    module it makes to where setuptools puts the extension."""

    def build_extension(self, ext):
        build = pathlib.Path(self.build_temp).resolve() / "cmake"
        build.mkdir(parents=True, exist_ok=True)
        subprocess.run(
            ["cmake", "-S", str(ROOT), "-B", str(build), "-DCMAKE_BUILD_TYPE=Release",
             f"-DPython3_EXECUTABLE={sys.executable}", "-DGRATINGS_WITH_QT=OFF",
             "-DGRATINGS_BUILD_TESTS=OFF", "-DGRATINGS_BENCH=OFF", "-DGRATINGS_PYTHON=ON"],
            check=True)
        # CMAKE_BUILD_PARALLEL_LEVEL, when set, says how many compilers run at once.
        subprocess.run(["cmake", "--build", str(build), "--target", ext.target], check=True)
        built = build / "src" / "python" / "core" / pathlib.Path(self.get_ext_filename(ext.name)).name
        target = pathlib.Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built, target)


# Everything setuptools makes goes under build/pip, beside the CMake build trees of build/.
BUILD_BASE = "build/pip"
os.makedirs(ROOT / BUILD_BASE, exist_ok=True)

setup(
    version=version(),
    options={"build": {"build_base": BUILD_BASE}, "egg_info": {"egg_base": BUILD_BASE}},
    packages=["gratings"],
    package_dir={"gratings": "src/python/gratings"},
    package_data={"gratings": ["py.typed", "_gratings.pyi"]},
    ext_modules=[CMakeExtension("gratings._gratings", "gratings_python")],
    cmdclass={"build_ext": CMakeBuild},
    zip_safe=False,
)
