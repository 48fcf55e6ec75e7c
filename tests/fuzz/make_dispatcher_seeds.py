#!/usr/bin/env python3
"""Writes the seed inputs of the dispatcher fuzz target into corpus/dispatcher.

Each seed is a short host session in the target's byte encoding (see dispatcher_fuzz.cpp): the
first byte of an operation picks it (modulo 10), the bytes after it are its arguments."""
import os

SET_PARAMETER, PROCESS, DISPATCH, SET_PROGRAM, PROGRAM_NAME, REOPEN = 0, 2, 4, 6, 7, 9
# Indices into the target's tables.
FRAMES = {0: 0, 1: 1, 64: 5, 512: 8, 1024: 10, 1025: 11, 4096: 13, 8192: 15, -1: 16, -1024: 17}
KNOWN = ["open", "setProgram", "getProgram", "setProgramName", "getProgramName", "getParamLabel",
         "getParamDisplay", "getParamName", "getVu", "setSampleRate", "setBlockSize", "mainsChanged",
         "editGetRect", "editOpen", "editClose", "editIdle", "getProgramNameIndexed", "getInputProperties",
         "getOutputProperties", "getPlugCategory", "getEffectName", "getVendorString",
         "getProductString", "getVendorVersion", "canDo", "getVstVersion", "editKeyDown", "editKeyUp",
         "setEditKnobMode"]


def process(frames, how=0, kind=4, seed=1):
    return [PROCESS, FRAMES[frames], how, kind, seed]


def parameter(index, value_byte):
    return [SET_PARAMETER, index, value_byte]


def dispatch(name, index=0, wide=0, opt=0, rate=None, pointer=1, text=20):
    out = [DISPATCH, KNOWN.index(name), index, wide, opt]
    if name == "setSampleRate":
        out.append(rate if rate is not None else 3)
    out.append(pointer)
    if pointer % 2:
        out.append(text)
    return out


seeds = {
    "plain_session": process(512) * 4 + process(512, how=1) + process(512, how=2) + process(0),
    "parameters": sum((parameter(i, 40 + 9 * i) + process(512) for i in range(9)), []),
    "awkward_parameters": sum((parameter(i, 128 + k) + process(512, kind=3) + parameter(i, 64) +
                               process(512, kind=3) * 2 for i in range(9) for k in range(16)), []),
    "every_opcode": sum((dispatch(name, index=i % 16, wide=i % 15, opt=i % 144) for i, name in
                         enumerate(KNOWN) if name != "open"), []) + process(1024),
    "sample_rates": sum((dispatch("mainsChanged", wide=2, pointer=0) + dispatch("setSampleRate", rate=r, pointer=0) +
                         dispatch("mainsChanged", wide=1, pointer=0) + process(8192) + process(1) +
                         process(4096, how=1) for r in range(15, 30)), []),
    # The largest ring in a seed of its own: first in its input, within the ring budget.
    "largest_rate": dispatch("mainsChanged", wide=0, pointer=0) + dispatch("setSampleRate", rate=1, pointer=0) +
                    dispatch("mainsChanged", wide=1, pointer=0) + process(8192) + process(1) + process(4096, how=1) +
                    dispatch("mainsChanged", wide=0, pointer=0) + dispatch("mainsChanged", wide=1, pointer=0) +
                    process(512),
    "block_sizes": sum((process(f, how=h) for f in FRAMES for h in range(3)), []),
    "bad_input_then_audio": process(512, kind=5) + process(512, kind=6) + process(512, kind=7) +
                            process(8192, kind=4) * 12 + process(512, kind=3),
    "programs_and_names": sum((SET_PROGRAM_ops + PROGRAM_NAME_ops for SET_PROGRAM_ops, PROGRAM_NAME_ops in
                               ((([SET_PROGRAM, p]), [PROGRAM_NAME, 30 + p, 0] + [ord("a") + p] * (30 + p))
                                for p in range(16))), []) + [PROGRAM_NAME, 10, 0xff] + [ord("z")] * 1010,
    "reopen": process(512) + [REOPEN, 0] + process(512) + [REOPEN, 8] + parameter(2, 127) + process(64),
}

folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "dispatcher")
os.makedirs(folder, exist_ok=True)
for name, ops in seeds.items():
    with open(os.path.join(folder, name), "wb") as f:
        f.write(bytes(b & 0xff for b in ops))
