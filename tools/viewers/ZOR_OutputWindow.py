#!/usr/bin/env python3
"""The output window of the tools group: the log viewer on port 19882 (bell-terminated lines)."""
import os
import sys

# Nothing is written beside the viewer: its folder may be read-only, or installed from.
sys.dont_write_bytecode = True
# Its modules are beside it in the source tree; installed, they are in ../share/ylib/viewers
# from its folder.
HERE = os.path.dirname(os.path.realpath(__file__))
MODULES = HERE if os.path.isfile(os.path.join(HERE, "log_viewer.py")) else os.path.join(
    HERE, "../share/ylib/viewers")
sys.path.insert(0, MODULES)
import log_viewer  # noqa: E402

if __name__ == "__main__":
    sys.exit(log_viewer.main(sys.argv[1:], invoked_as="ZOR_OutputWindow.py"))
