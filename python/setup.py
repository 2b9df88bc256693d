"""Builds the extension with the project's own CMake build, offline.

setuptools knows the package (pyproject.toml); this file only teaches it to
build quarvel._quarvel by configuring the repository one level up with the
Python module on and everything else off, for the interpreter that runs pip.
"""

from __future__ import annotations

import os
import pathlib
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

SOURCE = pathlib.Path(__file__).resolve().parent.parent


class CMakeBuild(build_ext):
    def build_extension(self, ext: Extension) -> None:
        build = pathlib.Path(self.build_temp).resolve() / "cmake"
        subprocess.run(
            [
                "cmake", "-S", str(SOURCE), "-B", str(build), "-G", "Ninja",
                "-DCMAKE_BUILD_TYPE=Release",
                "-DQUARVEL_BUILD_PYTHON=ON",
                "-DQUARVEL_BUILD_TESTS=OFF",
                "-DQUARVEL_BUILD_TOOLS=OFF",
                "-DQUARVEL_INSTALL=OFF",
                f"-DPython3_EXECUTABLE={sys.executable}",
            ],
            check=True,
        )
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", "8")
        subprocess.run(["cmake", "--build", str(build), "--target", "_quarvel", "-j", jobs], check=True)
        built = next((build / "python" / "quarvel").glob("_quarvel*.so"))
        target = pathlib.Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built, target)


setup(ext_modules=[Extension("quarvel._quarvel", sources=[])], cmdclass={"build_ext": CMakeBuild})
