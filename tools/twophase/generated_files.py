"""Writing or checking the files a derivation script generates.

`main(usage, outputs)`: outputs is a list of functions, one per file, each
returning the file's text.  Command lines: `FILE...` writes the files;
`--check FILE...` exits 1 when one of them differs from its text.
"""
import sys


def main(usage, outputs):
    args = sys.argv[1:]
    check = bool(args) and args[0] == "--check"
    if check:
        args = args[1:]
    if len(args) != len(outputs):
        print(usage, file=sys.stderr)
        return 2
    status = 0
    for path, text in zip(args, (make() for make in outputs)):
        if check:
            with open(path, encoding="utf-8") as f:
                if f.read() != text:
                    print(f"{path} differs from its derivation; regenerate it", file=sys.stderr)
                    status = 1
        else:
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
    return status
