#!/usr/bin/env python3
"""Checks the layering of src/: each folder includes only the folders below
it, no two units (a header with its .cc) use each other directly or through
others, zlib stays in the log readers and libgme in the sound unit, and the product keeps no function that
only tests and tools call. Prints every fault; exits 1 if there is one."""
import os
import re
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'src')

# The folders each folder may include, itself included. A subfolder belongs
# to the library of its folder (logs/vgm to logs, convrt/posix to convrt).
MAY_INCLUDE = {
    'base': {'base'},
    'format': {'format', 'base'},
    'convert': {'convert', 'format', 'base'},
    'replay': {'replay', 'convert', 'format', 'base'},
    'logs': {'logs', 'format', 'base'},
    'sound': {'sound', 'base'},
    'files': {'files', 'base'},
    'convrt': {'convrt', 'convert', 'format', 'files', 'base'},
    'dump': {'dump', 'logs', 'convert', 'replay', 'sound', 'files', 'format', 'base'},
    'batch': {'batch', 'logs', 'convert', 'files', 'format', 'base'},
}
# System headers only some folders may use.
ZLIB_FOLDERS = {'logs'}
GME_FOLDERS = {'sound'}
# Functions that only tests, tools or the benchmark would call: the product
# keeps one frame step, and test forms of it live in tests/support.
TEST_ONLY = ['mask_rates', 'extract_channel', 'compute_periods', 'decode_key', 'key_write_value',
             "write_record", r"EventEncoder::encode", r"ParameterExtractor::extract\b"]

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)


def sources():
    for folder, _, names in os.walk(ROOT):
        for name in sorted(names):
            if name.endswith(('.h', '.cc')):
                path = os.path.relpath(os.path.join(folder, name), ROOT)
                yield path.replace(os.sep, '/')


def library(path):
    return path.split('/')[0]


def unit(path):
    return re.sub(r'\.(h|cc)$', '', path)


def main():
    faults = []
    graph = {}
    files = list(sources())
    for path in files:
        text = open(os.path.join(ROOT, path), encoding='utf-8').read()
        is_test = path.endswith('_test.cc')
        lib = library(path)
        if lib not in MAY_INCLUDE:
            faults.append(f'{path}: folder {lib} has no place in the layering')
            continue
        for kind, name in INCLUDE.findall(text):
            if kind == '<':
                if name == 'zlib.h' and lib not in ZLIB_FOLDERS:
                    faults.append(f'{path}: includes zlib outside {", ".join(sorted(ZLIB_FOLDERS))}')
                if name.startswith('gme/') and lib not in GME_FOLDERS:
                    faults.append(f'{path}: includes libgme outside {", ".join(sorted(GME_FOLDERS))}')
                continue
            target = name.split('/')[0]
            if target not in MAY_INCLUDE:
                if not is_test:
                    faults.append(f'{path}: includes "{name}", which is not part of the product')
                continue
            if target not in MAY_INCLUDE[lib]:
                faults.append(f'{path}: includes "{name}": {lib} may not use {target}')
            if not is_test and unit(name) != unit(path):
                graph.setdefault(unit(path), set()).add(unit(name))
        if not is_test:
            code = re.sub(r'//[^\n]*', '', text)
            for name in TEST_ONLY:
                if re.search(r'\b' + name + r'\s*\(', code):
                    faults.append(f'{path}: defines or calls {name}, which only tests and tools need')
    # Cycles between units, by depth-first search.
    state = {}
    stack = []

    def visit(node):
        state[node] = 'open'
        stack.append(node)
        for nxt in sorted(graph.get(node, ())):
            if state.get(nxt) == 'open':
                cycle = stack[stack.index(nxt):] + [nxt]
                faults.append('units use each other: ' + ' -> '.join(cycle))
            elif nxt not in state:
                visit(nxt)
        stack.pop()
        state[node] = 'done'

    for node in sorted(graph):
        if node not in state:
            visit(node)
    for fault in faults:
        print(fault)
    print(f'{len(files)} files checked, {len(faults)} faults')
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())
