"""The package's version: the TAPLAB release it ships with, in the three parts Python's versions use."""

__version__ = "7.0.0"
