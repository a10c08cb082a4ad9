"""Writes the type stub of the gratings package from the built module.

The keyword names come from the module itself (which takes them from the parameter table),
so the stub never lists them a second time by hand.

Usage: write_stub.py PACKAGE_PARENT_FOLDER OUTPUT_FILE
"""

import importlib
import sys

sys.path.insert(0, sys.argv[1])
core = importlib.import_module("gratings._gratings")

value = "int | str = ..."
keywords = list(core.DEFAULTS)
picture = "npt.NDArray[np.uint8]"
path = "str | bytes | os.PathLike[str] | os.PathLike[bytes]"
lines = [
    "# The type stub of the gratings package, written by the build from the module.",
    "import os",
    "",
    "import numpy as np",
    "import numpy.typing as npt",
    "",
    "__version__: str",
    "DEFAULTS: dict[str, str]",
    "PATTERNS: tuple[str, ...]",
    "",
    "class FigureError(ArithmeticError):",
    f"    picture: {picture}",
    "",
    "class InvalidOperationError(FigureError): ...",
    "class ZeroDivideError(FigureError, ZeroDivisionError): ...",
    "",
    "def draw(",
    *[f"    {k}: {value}," for k in keywords],
    "    *,",
    f"    out: {picture} | None = ...,",
    f") -> {picture}: ...",
    "def save(",
    f"    path: {path},",
    "    *,",
    "    format: str | None = ...,",
    *[f"    {k}: {value}," for k in keywords],
    ") -> None: ...",
    f"def read_params(path: {path}) -> dict[str, str]: ...",
]
with open(sys.argv[2], "w", encoding="utf-8") as stub:
    stub.write("\n".join(lines) + "\n")
