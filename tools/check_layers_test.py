#!/usr/bin/env python3
"""Plants calls of the file system, reads of the header mark and converter
states of their own in a small tree, and checks that the layering check
reports each one outside its one place, and nothing else."""
import os
import subprocess
import sys
import tempfile

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'check_layers.py')

TREE = {
    # The seam may call the system.
    'files/system_calls.cc': 'int f(int fd) { return ::fsync(fd) + ::close(fd); }\n',
    # Byte sources read and write; words in comments and strings are no calls.
    'base/source.cc': ('int g(S& s, T* t) { s.read(0, 0); t->write(0, 0); return 0; }\n'
                       '// ::unlink("x") as a comment says it\n'
                       'const char* kText = "::open( in a string";\n'),
    'batch/planted.cc': ('#include <fstream>\n'
                         'void h(int fd) { ::fsync(fd); fcntl(fd, 0); std::filesystem::path p; }\n'),
    'dump/planted.cc': 'void k() { struct stat info; ::lstat("x", &info); posix_fallocate(1, 0, 1); }\n',
    'batch/planted_test.cc': 'void t() { ::unlink("tests may"); ConverterState state; }\n',
    # The header rule reads the mark; the conversion owns the state.
    'format/gym_header.h': 'constexpr size_t header_size(uint8_t first) { return first == kHeaderMark ? 256 : 0; }\n',
    'convert/conversion.h': 'class ConversionSink { ConverterState state_; };\n',
    'logs/planted.cc': 'bool headed(uint8_t first) { return first == format::kHeaderMark; }\n',
    'dump/owner.cc': ('struct Again { convert::ConverterState state; };\n'
                      'void uses(convert::ConverterState& state, const ConverterState* other);\n'),
}
EXPECTED = {
    'batch/planted.cc: includes <fstream>, which only the seam files/system_calls may',
    'batch/planted.cc: calls fsync, which only the seam files/system_calls may',
    'batch/planted.cc: calls fcntl, which only the seam files/system_calls may',
    'batch/planted.cc: uses std::filesystem, which only the seam files/system_calls may',
    'dump/planted.cc: calls lstat, which only the seam files/system_calls may',
    'dump/planted.cc: calls posix_fallocate, which only the seam files/system_calls may',
    'logs/planted.cc: reads kHeaderMark, which only the header rule in format/gym_header.h may',
    'dump/owner.cc: owns a ConverterState: only the conversion in convert/conversion.h converts',
}


def main():
    with tempfile.TemporaryDirectory() as root:
        for name, text in TREE.items():
            os.makedirs(os.path.join(root, os.path.dirname(name)), exist_ok=True)
            with open(os.path.join(root, name), 'w', encoding='utf-8') as out:
                out.write(text)
        run = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True, check=False)
    faults = set(run.stdout.splitlines()[:-1])
    if run.returncode != 1 or faults != EXPECTED:
        print('exit status', run.returncode)
        print('missed:', *sorted(EXPECTED - faults), sep='\n  ')
        print('not expected:', *sorted(faults - EXPECTED), sep='\n  ')
        return 1
    print(f'{len(EXPECTED)} planted faults reported')
    return 0


if __name__ == '__main__':
    sys.exit(main())
