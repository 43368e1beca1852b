# Entry point of the kernel: "python start.py PORT".
# This file must stay valid on old interpreters, so that they can report the version problem.
import os
import sys

if sys.version_info < (3, 8):
    sys.stderr.write("The Ruva kernel needs Python 3.8 or newer; this is Python %s.\n"
                     % sys.version.split()[0])
    sys.exit(1)

# Import the package from its parent folder; our own folder must not shadow user modules.
_here = os.path.dirname(os.path.abspath(__file__))
if sys.path and os.path.abspath(sys.path[0] or ".") == _here:
    del sys.path[0]
_parent = os.path.dirname(_here)
_added = _parent not in sys.path
if _added:
    sys.path.insert(0, _parent)

from ruvakernel.kernel import main  # noqa: E402

if _added and _parent in sys.path:
    sys.path.remove(_parent)
del _here, _parent, _added
sys.exit(main())
