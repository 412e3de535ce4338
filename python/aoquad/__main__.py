"""Command line of the package: `python3 -m aoquad plot CAPTURE.wav -o PICTURE.png`
(or .svg, .pdf, .jpg: any format matplotlib writes)."""

from __future__ import annotations

import argparse
import sys
from typing import List, Optional


def _parser() -> argparse.ArgumentParser:
    parser = argparse.ArgumentParser(prog="python3 -m aoquad",
                                     description="Tools for the aoquad analog outputs.")
    commands = parser.add_subparsers(dest="command", required=True, metavar="COMMAND")
    plot = commands.add_parser(
        "plot", help="draw a capture of the simulated chassis as a picture",
        description="Draws the four outputs of a capture (WAV) against time, one panel "
                    "each, in the format that the picture's extension names (.png, .svg, "
                    ".pdf, .jpg, ...). With a timeline, the dead time between generations "
                    "is inserted into the time axis and shaded.")
    plot.add_argument("capture", metavar="CAPTURE.wav", help="the capture (DAQMXSIM_CAPTURE)")
    plot.add_argument("-o", "--output", metavar="PICTURE.png", required=True,
                      help="the picture to write; its extension names the format")
    plot.add_argument("--timeline", metavar="TIMELINE.csv",
                      help="the timeline of the same run (DAQMXSIM_TIMELINE)")
    return parser


def main(argv: Optional[List[str]] = None) -> int:
    args = _parser().parse_args(argv)
    from .plot import render

    try:
        render(args.capture, args.output, args.timeline)
    except (OSError, ValueError) as error:
        print(f"aoquad plot: {error}", file=sys.stderr)
        return 1
    print(f"wrote {args.output}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
