# The two commands users rely on: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
GENERATOR := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")

.PHONY: all build run test bench fuzz install clean

all: build

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=Release

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# Builds the programs without the tests (the converter alone without zlib),
# then starts the converter.
run: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target programs
	$(BUILD)/convrt

# Every skipped test says why after the run.
test: build
	cd $(BUILD) && ctest --output-on-failure --no-tests=error -j $(JOBS); status=$$?; \
	  cd $(CURDIR) && bash tools/skipped_tests.sh $(BUILD); exit $$status

bench: build
	cmake --build $(BUILD) -j $(JOBS) --target measure read_floor make_bench_log convrt
	-cmake --build $(BUILD) -j $(JOBS) --target frame_bench && $(BUILD)/frame_bench
	bash bench/run.sh $(BUILD)
	bash bench/picture.sh $(BUILD)
	cmake --build $(BUILD) -j $(JOBS) --target make_bench_vgm convrt-dump
	bash bench/vgm.sh $(BUILD)
	cmake --build $(BUILD) -j $(JOBS) --target convrt-batch
	bash bench/batch.sh $(BUILD)

# Builds the fuzz targets with clang and runs each for FUZZ_SECONDS from the
# seeds, with its dictionary; what a run finds new stays in FUZZ_BUILD/corpus.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 30
FUZZ_TARGETS := convert_fuzzer dump_fuzzer
FUZZ_FLAGS_dump_fuzzer := -max_len=1048576
define fuzz_run
	mkdir -p $(FUZZ_BUILD)/corpus/$(1)
	$(FUZZ_BUILD)/$(1) -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 -dict=fuzz/$(1).dict \
	  $(FUZZ_FLAGS_$(1)) $(FUZZ_BUILD)/corpus/$(1) fuzz/seeds

endef
fuzz:
	cmake -S . -B $(FUZZ_BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_COMPILER=clang++ -DCONVRT_FUZZ=ON -DCONVRT_TESTS=OFF -DCONVRT_SANITIZE=ON
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target $(FUZZ_TARGETS)
	$(foreach target,$(FUZZ_TARGETS),$(call fuzz_run,$(target)))

# Builds the programs alone, no test, and installs them with their man pages.
PREFIX ?= /usr/local
install: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target programs
	cmake --install $(BUILD) --prefix $(PREFIX) --strip

clean:
	rm -rf $(BUILD) $(FUZZ_BUILD) build-sanitize
