# What the POSIX terminal host needs: escape sequences to draw with.
set(QDOC_HOST_DRAWING escape)
