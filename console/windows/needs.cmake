# What the Windows console host needs: cells for a console's screen
# buffer, escape sequences for output that is not a console.
set(QDOC_HOST_DRAWING escape cells)
