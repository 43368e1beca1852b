"""The kernel's protocol table against the fixture that the environment's tests read too."""

import json
import os

import pytest

from ruvakernel import protocol
from ruvakernel.tavik import (Context, PubChannel, SubChannel, StateChannel, ReqChannel,
                             RepChannel, OBJECT, TEXT)
from ruvakernel.tavik.channels import message_types as mt
from ruvakernel.tavik.channels.channels_pubsub import _SYNC_OFF

FIXTURE = os.path.join(os.path.dirname(__file__), "..", "fixtures", "wire",
                       "kernel_protocol.json")
with open(FIXTURE, encoding="utf-8") as f:
    P = json.load(f)

KINDS = {PubChannel: "pub", SubChannel: "sub", StateChannel: "state", ReqChannel: "req",
         RepChannel: "rep"}


def kind_of(channel):
    if channel is None:
        return ""
    for cls, name in KINDS.items():
        if type(channel) is cls:
            return name
    return type(channel).__name__


def test_the_table_is_the_fixtures_table():
    assert [spec._asdict() for spec in protocol.CHANNELS] == P["channels"]
    assert protocol.STATUS_WORDS == tuple(P["status_words"])


@pytest.mark.parametrize("side", [protocol.SHELL, protocol.BROKER, protocol.KERNEL])
def test_channels_made_for_each_side_have_the_tables_kind(side):
    ctx = Context()
    try:
        for spec in protocol.CHANNELS:
            channel = protocol.create_channel(ctx, spec.name, side)
            assert kind_of(channel) == getattr(spec, side), spec.name
            if channel is not None and getattr(spec, side) in ("pub", "sub", "state"):
                assert channel._message_type is (OBJECT if spec.type == "OBJECT" else TEXT)
    finally:
        ctx.close()


def test_a_subclass_of_another_kind_is_refused():
    ctx = Context()
    try:
        with pytest.raises(TypeError):
            protocol.create_channel(ctx, "ctrl-code", protocol.KERNEL, PubChannel)
    finally:
        ctx.close()


def test_shell_channels_and_sync_mode():
    ctx = Context()
    try:
        shell = protocol.ShellChannels(ctx)
        assert kind_of(shell.strm_out) == "sub" and kind_of(shell.reqp_introspect) == "req"
        assert all(c is shell.channels[n] for n, c in zip(shell.STREAMS, shell.streams()))
        for spec in protocol.CHANNELS:
            channel = shell.channels[spec.name]
            assert kind_of(channel) == spec.shell
            if spec.shell == "sub":
                assert (channel._sync_state != _SYNC_OFF) == spec.shell_sync, spec.name
        shell.close()
    finally:
        ctx.close()


def test_status_words():
    for word in P["status_words"]:
        assert protocol.status_word(word.upper()) == word
    for text in P["not_status_words"]:
        assert protocol.status_word(text) is None


@pytest.mark.parametrize("row", P["code_messages"], ids=lambda r: r["message"]["fname"])
def test_code_messages_decode_and_encode_back(row):
    msg = protocol.CodeMessage.from_message(row["message"])
    d = row["decoded"]
    assert (msg.source, msg.fname, msg.lineno, msg.cell_name, msg.change_dir) == (
        d["source"], d["fname"], d["lineno"], d["cellName"], d["changeDir"])
    wire = mt.OBJECT.message_from_bytes(mt.OBJECT.message_to_bytes(msg.to_message()))
    assert protocol.CodeMessage.from_message(wire) == msg
    assert wire["changeDir"] in (0, 1) and not isinstance(wire["changeDir"], bool)


@pytest.mark.parametrize("row", P["bad_code_messages"], ids=lambda r: r["error"])
def test_bad_code_messages_are_refused(row):
    with pytest.raises(protocol.ProtocolError) as info:
        protocol.CodeMessage.from_message(row["message"])
    assert str(info.value) == row["error"]


def test_only_db_with_a_debugger_word_is_a_debugger_command():
    assert protocol.DEBUGGER_WORDS == tuple(P["debugger_words"])
    for row in P["debugger_commands"]:
        assert protocol.debugger_command(row["line"]) == (row["word"], row["argument"])
    for line in P["not_debugger_commands"]:
        assert protocol.debugger_command(line) is None, line
    assert protocol.debugger_line("JUMP", "12") == "DB JUMP 12\n"
    assert protocol.debugger_line("STOP") == "DB STOP\n"
