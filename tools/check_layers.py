#!/usr/bin/env python3
"""Checks the layering of src/: each folder includes only the folders below
it, no two units (a header with its .cc) use each other directly or through
others, zlib stays in the log readers, only the system-call seam calls the
file system, the product keeps no function that only tests and tools call,
the GYM header rule is written once, and one class converts. Prints every
fault; exits 1 if there is one."""
import os
import re
import sys

# The tree checked: src/ beside this script, or the folder given.
ROOT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'src')

# The folders each folder may include, itself included. A subfolder belongs
# to the library of its folder (logs/vgm to logs, driver/posix to driver).
MAY_INCLUDE = {
    'base': {'base'},
    'format': {'format', 'base'},
    'convert': {'convert', 'format', 'base'},
    'logs': {'logs', 'format', 'base'},
    'files': {'files', 'base'},
    'driver': {'driver', 'convert', 'format', 'files', 'base'},
    'dump': {'dump', 'logs', 'convert', 'files', 'format', 'base'},
    'batch': {'batch', 'logs', 'convert', 'files', 'format', 'base'},
}
# System headers only some folders may use.
ZLIB_FOLDERS = {'logs'}
# Functions that only tests, tools or the benchmark would call: the product
# keeps one frame step, and test forms of it live in tests/support.
TEST_ONLY = ['mask_rates', 'extract_channel', 'compute_periods', 'decode_key', 'key_write_value',
             "write_record", r"EventEncoder::encode", r"ParameterExtractor::extract\b"]

# The one place that reads the header mark: every reader of GYM commands
# asks it whether a log begins with a header.
HEADER_RULE = 'format/gym_header.h'
HEADER_MARK = re.compile(r'\bkHeaderMark\b')
# The one class that converts, the only one to own a converter state: every
# program converts through it, in the one form.
CONVERSION = 'convert/conversion.h'
OWNED_STATE = re.compile(r'\bConverterState\s+\w+\s*(?:[;{=]|\(\s*\))')
# The one unit that calls the file system; everything else goes through it,
# so that tests can fail any call.
SEAM = 'files/system_calls'
# Calls of the file system written with the global qualifier (`::read(`),
# which names alone would confuse with the byte sources' own read and write.
QUALIFIED_CALLS = ['open', 'openat', 'close', 'read', 'pread', 'write', 'pwrite', 'stat', 'lstat', 'fstat',
                   'fstatat', 'statx', 'rename', 'renameat', 'unlink', 'unlinkat', 'link', 'linkat', 'mkdir',
                   'mkdirat', 'opendir', 'fdopendir', 'readdir', 'closedir', 'fsync', 'fdatasync', 'flock',
                   'fcntl', 'ftruncate', 'truncate', 'fallocate', 'posix_fallocate', 'fchown', 'chown', 'lchown',
                   'fchmod', 'chmod', 'getxattr', 'lgetxattr', 'fgetxattr', 'setxattr', 'lsetxattr', 'fsetxattr',
                   'listxattr', 'llistxattr', 'flistxattr', 'removexattr', 'lremovexattr', 'fremovexattr',
                   'readlink', 'lseek', 'pathconf', 'getcwd', 'fopen', 'fread', 'fwrite', 'fclose']
# Those no class of the product names a member after, found unqualified too.
PLAIN_CALLS = [name for name in QUALIFIED_CALLS if name not in ('open', 'close', 'read', 'write')]
FILE_SYSTEM = [
    (re.compile(r'(?<![\w:])::\s*(' + '|'.join(QUALIFIED_CALLS) + r')\s*\('), 'calls {}'),
    (re.compile(r'(?<![\w:.>])(' + '|'.join(PLAIN_CALLS) + r')\s*\('), 'calls {}'),
    (re.compile(r'\bstd::(filesystem|[io]?fstream|f(?:open|read|write|close))\b'), 'uses std::{}'),
    (re.compile(r'#\s*include\s*<(filesystem|fstream)>'), 'includes <{}>'),
]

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
            if unit(path) != SEAM:
                # String literals hold words, not calls.
                plain = re.sub(r'"(?:\\.|[^"\\\n])*"', '""', code)
                for pattern, what in FILE_SYSTEM:
                    for match in pattern.finditer(plain):
                        faults.append(f'{path}: {what.format(match.group(1))}, which only the seam {SEAM} may')
            for name in TEST_ONLY:
                if re.search(r'\b' + name + r'\s*\(', code):
                    faults.append(f'{path}: defines or calls {name}, which only tests and tools need')
            if path != HEADER_RULE and HEADER_MARK.search(code):
                faults.append(f'{path}: reads kHeaderMark, which only the header rule in {HEADER_RULE} may')
            if path != CONVERSION and OWNED_STATE.search(code):
                faults.append(f'{path}: owns a ConverterState: only the conversion in {CONVERSION} converts')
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
