"""Prints the folder, relative to the install prefix given, where this Python finds modules
installed under that prefix, then "found", or "not-found" when it looks in none there and
an installed module needs PYTHONPATH. Run by the Python the module is built for."""
import os
import site
import sys
import sysconfig

prefix = os.path.realpath(sys.argv[1])
user_base = os.path.realpath(site.getuserbase())
if prefix == user_base:
    print(os.path.relpath(site.getusersitepackages(), site.getuserbase()))
    print("found")
    sys.exit()
for folder in sys.path:
    real = os.path.realpath(folder) if folder else ""
    relative = os.path.relpath(real, prefix) if real.startswith(prefix + os.sep) else ""
    # Directly in the prefix's lib/: /usr/local/lib/... belongs to /usr/local, not to /usr.
    if relative.startswith("lib" + os.sep) and relative.endswith(("dist-packages", "site-packages")):
        print(relative)
        print("found")
        sys.exit()
print(os.path.relpath(sysconfig.get_path("purelib", "posix_prefix", vars={"base": prefix}), prefix))
print("not-found")
