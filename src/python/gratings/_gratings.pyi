# The compiled core of the gratings package (module.cpp); gratings/__init__.py is its only user.
__version__: str
KEYWORDS: tuple[str, ...]
DEFAULT_VALUES: tuple[str | int, ...]
HELP: tuple[str, ...]
DEFAULTS: dict[str, str]
PATTERNS: tuple[str, ...]

class Figure:
    def __init__(self, values: tuple[object, ...]) -> None: ...
    @property
    def texts(self) -> tuple[str, ...]: ...
    def draw_into(self, picture: object, grey: bool) -> tuple[str, str] | None: ...
    def save(
        self, file: bytes, shown: str | bytes, format: str | None, keep_partial: bool
    ) -> tuple[str, str] | None: ...

def read_params(file: bytes, shown: str | bytes) -> tuple[str, ...]: ...
