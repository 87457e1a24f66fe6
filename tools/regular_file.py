"""Opening the tools' input files: regular files only.

A FIFO opened for reading waits for a writer, and a device may be endless or act on being
opened, so anything but a regular file is refused before it is opened. The check is made again
on the opened file, in case the path was swapped in between.
"""

import errno
import os
import stat


def _refuse(path):
    raise OSError(errno.EINVAL, "not a regular file", path)


def open_regular(path, mode="rb", **kwargs):
    """The file at path opened for reading (mode "rb", or "r" with kwargs for text); OSError
    with the system's reason, or "not a regular file", otherwise."""
    if not stat.S_ISREG(os.stat(path).st_mode):
        _refuse(path)
    fd = os.open(path, os.O_RDONLY | os.O_NONBLOCK | os.O_CLOEXEC)
    try:
        if not stat.S_ISREG(os.fstat(fd).st_mode):
            _refuse(path)
        os.set_blocking(fd, True)
        return os.fdopen(fd, mode, **kwargs)
    except BaseException:
        os.close(fd)
        raise
