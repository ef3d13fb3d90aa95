#!/usr/bin/env python3
"""The output window of the tools group: the log viewer on port 19882 (bell-terminated lines)."""
import os
import sys

# Nothing is written beside the viewer: its folder may be read-only, or installed from.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import log_viewer  # noqa: E402

if __name__ == "__main__":
    sys.exit(log_viewer.main(sys.argv[1:], invoked_as="ZOR_OutputWindow.py"))
