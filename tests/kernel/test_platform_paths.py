"""The kernel's choices that depend on the system, as functions of sys.platform's value: how a
script's arguments are split, and how the kernel interrupts or pauses its own main thread."""

from ruvakernel.kernel import interrupts_by_signal, split_arguments


def test_script_arguments_follow_the_systems_rules():
    cases = [
        ("linux", 'a "b c" d\\ e', ["a", "b c", "d e"]),
        ("win32", 'a "b c" C:\\dir\\x.py', ["a", "b c", "C:\\dir\\x.py"]),
        ("darwin", "'it''s'", ["its"]),
        # An unclosed quote does not stop the script: the text is split at spaces.
        ("linux", 'a "b', ["a", '"b']),
    ]
    for platform, text, expected in cases:
        assert split_arguments(text, platform) == expected, (platform, text)


def test_only_systems_with_a_pause_signal_interrupt_by_signal():
    assert interrupts_by_signal("linux", True)
    assert interrupts_by_signal("darwin", True)
    assert not interrupts_by_signal("win32", True)
    assert not interrupts_by_signal("linux", False)
