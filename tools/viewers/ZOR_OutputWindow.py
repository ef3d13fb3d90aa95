#!/usr/bin/env python3
"""The output window of the tools group: the log viewer on port 19882 (bell-terminated lines)."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import log_viewer  # noqa: E402

if __name__ == "__main__":
    sys.exit(log_viewer.main(sys.argv[1:], invoked_as="ZOR_OutputWindow.py"))
