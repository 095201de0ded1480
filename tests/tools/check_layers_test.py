#!/usr/bin/env python3
"""The layer check on small trees: each include of the table, alone in a tree
with the folders it names, is taken or refused as the layers say."""
import pathlib
import subprocess
import sys
import tempfile

CHECK = pathlib.Path(__file__).resolve().parents[2] / "tools" / "check-layers"

# (the source file, the header it includes, taken?)
CASES = [
    ("sim/flight.cpp", "gfx/scene.hpp", True),
    ("sim/flight.cpp", "platform/helpers.hpp", True),
    ("gfx/scene.cpp", "sim/program.hpp", False),
    ("siteswap/pattern_states.cpp", "platform/helpers.hpp", True),
    ("siteswap/pattern_states.cpp", "gfx/scene.hpp", False),
    ("siteswap/pattern_states.cpp", "sim/program.hpp", False),
    ("sim/notation_play.cpp", "siteswap/juggling_pattern.hpp", True),
    ("pattern/analysis.cpp", "siteswap/pattern_states.hpp", True),
    ("diagram/ladder_diagram.cpp", "sim/throw_log.hpp", True),
    ("diagram/ladder_diagram.cpp", "pattern/analysis.hpp", False),
    ("sim/launch.cpp", "diagram/ladder_diagram.hpp", False),
    ("recording/diagram_recording.cpp", "diagram/animation_log.hpp", True),
    ("platform/helpers.cpp", "pattern/analysis.hpp", False),
    ("pattern/analysis.cpp", "hosts/common/key_buffer.hpp", False),
    ("frontend/menu.cpp", "apps/kivo/check_command.hpp", False),
    ("hosts/common/pause_state.cpp", "hosts/terminal/key_decoder.hpp", False),
    ("hosts/common/pause_state.cpp", "gfx/scene.hpp", True),
    ("hosts/common/pause_state.cpp", "sim/program.hpp", False),
    ("hosts/sdl/sdl_window.cpp", "hosts/posix/exit_handlers.hpp", True),
    ("hosts/sdl/sdl_window.cpp", "hosts/common/tone_renderer.hpp", True),
    ("hosts/terminal/terminal_console.cpp", "hosts/posix/waiter.hpp", True),
    ("hosts/desktop/host_platform.cpp", "hosts/posix/history_file.hpp", True),
    ("hosts/common/line_history.cpp", "hosts/posix/history_file.hpp", False),
    ("hosts/posix/history_file.cpp", "hosts/common/line_history.hpp", True),
    ("hosts/posix/history_file.cpp", "platform/platform.hpp", True),
    ("hosts/posix/waiter.cpp", "hosts/terminal/key_decoder.hpp", False),
    ("hosts/posix/waiter.cpp", "sim/program.hpp", False),
    ("hosts/web/web_platform.cpp", "hosts/posix/write_all.hpp", False),
    ("hosts/web/web_platform.cpp", "hosts/common/line_editor.hpp", True),
    ("hosts/recorder/recorder.cpp", "hosts/posix/font_file.hpp", False),
    ("hosts/recorder/recorder.cpp", "hosts/common/key_buffer.hpp", True),
    ("apps/kivo-web/main.cpp", "hosts/posix/answer_output.hpp", False),
    ("apps/kivo-web/main.cpp", "hosts/web/web_platform.hpp", True),
    ("apps/kivo-export/kivo_export.cpp", "hosts/posix/answer_output.hpp", True),
    ("hosts/sdl/sdl_window.cpp", "hosts/terminal/terminal_restore.hpp", False),
    ("hosts/web/web_platform.cpp", "hosts/terminal/line_editor.hpp", False),
    ("hosts/terminal/terminal_console.cpp", "hosts/sdl/sdl_window.hpp", False),
    ("hosts/desktop/host_platform.cpp", "hosts/terminal/terminal_console.hpp", True),
    ("hosts/desktop/host_platform.cpp", "hosts/sdl/sdl_window.hpp", True),
    ("hosts/desktop/host_platform.cpp", "hosts/web/web_console.hpp", False),
    ("hosts/recorder/recorder.cpp", "apps/kivo-export/export_outputs.hpp", False),
    ("hosts/recorder/recorder.cpp", "recording/recording_session.hpp", False),
    ("sim/frame_loop.cpp", "recording/recording_session.hpp", False),
    ("recording/recording_session.cpp", "frontend/menu.hpp", True),
    ("recording/recording_session.cpp", "hosts/recorder/recorder.hpp", True),
    ("recording/recording_session.cpp", "hosts/common/scripted_answers.hpp", True),
    ("recording/recording_session.cpp", "hosts/posix/font_file.hpp", False),
    ("recording/recording_session.cpp", "hosts/terminal/terminal_console.hpp", False),
    ("recording/recording_session.cpp", "apps/kivo-export/export_outputs.hpp", False),
    ("apps/kivo/main.cpp", "hosts/desktop/host_platform.hpp", True),
    ("apps/kivo/main.cpp", "frontend/menu.hpp", True),
    ("apps/kivo/main.cpp", "apps/kivo-export/export_outputs.hpp", False),
    ("apps/kivo-web/gif_main.cpp", "recording/recording_session.hpp", True),
    ("apps/kivo-web/gif_main.cpp", "apps/kivo-export/kivo_export_images.hpp", False),
    ("apps/kivo-export/kivo_export.cpp", "recording/recording_session.hpp", True),
    ("apps/kivo-export/kivo_export.cpp", "apps/kivo/check_command.hpp", False),
    ("tests/sim/flight_test.cpp", "sim/flight.hpp", True),
    ("tests/sim/flight_test.cpp", "tests/support/fake_platform.hpp", True),
    ("tests/sim/flight_test.cpp", "apps/kivo/check_command.hpp", False),
    ("tests/apps/kivo/check_test.cpp", "apps/kivo/check_command.hpp", True),
    ("tests/apps/kivo/check_test.cpp", "apps/kivo-export/export_outputs.hpp", False),
    ("tests/apps/kivo/check_test.cpp", "recording/recording_session.hpp", True),
    ("tests/support/export_rig.hpp", "recording/recording_session.hpp", True),
    ("tests/support/export_rig.hpp", "apps/kivo-export/kivo_export_images.hpp", False),
    ("bench/export_bench.cpp", "recording/recording_session.hpp", True),
    ("bench/export_bench.cpp", "apps/kivo-export/kivo_export_images.hpp", False),
    ("fuzz/pattern_fuzz.cpp", "apps/kivo/check_command.hpp", False),
    ("fuzz/pattern_fuzz.cpp", "pattern/analysis.hpp", True),
    ("sim/flight.cpp", "tests/support/fake_platform.hpp", False),
]


def run_case(source: str, header: str) -> subprocess.CompletedProcess:
    with tempfile.TemporaryDirectory() as top:
        root = pathlib.Path(top)
        for folder in ("frontend", "pattern", "diagram", "sim", "gfx", "siteswap", "platform", "hosts/common", "hosts/posix",
                       "hosts/terminal", "hosts/sdl", "hosts/web", "hosts/desktop", "hosts/recorder"):
            (root / folder).mkdir(parents=True, exist_ok=True)
        (root / header).parent.mkdir(parents=True, exist_ok=True)
        (root / header).write_text("#pragma once\n", encoding="utf-8")
        (root / source).parent.mkdir(parents=True, exist_ok=True)
        (root / source).write_text(f'#include "{header}"\n', encoding="utf-8")
        return subprocess.run([sys.executable, str(CHECK), top], capture_output=True, text=True)


def main() -> int:
    wrong = []
    for source, header, taken in CASES:
        result = run_case(source, header)
        refusal = f"{source}:1:" in result.stderr and header in result.stderr
        if taken and (result.returncode != 0 or refusal):
            wrong.append(f"{source} -> {header}: refused, should be taken\n{result.stderr}")
        if not taken and (result.returncode != 1 or not refusal):
            wrong.append(f"{source} -> {header}: taken, should be refused ({result.returncode})\n{result.stderr}")
    for line in wrong:
        print(line, file=sys.stderr)
    print(f"{len(CASES) - len(wrong)} of {len(CASES)} includes judged as the layers say")
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
