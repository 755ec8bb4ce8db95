# File helpers shared by the build's Python scripts (moc-slots.py,
# precompile.py), which import it from their own folder.
import os


def write_if_changed(path, text):
    """Writes `text` to `path` (through a temporary file and a rename) unless
    the file already holds exactly that: an unchanged output keeps its time
    stamp, so nothing that depends on it rebuilds. Raises OSError when the
    file cannot be written."""
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(tmp, path)
