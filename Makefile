# Quorvel: build, run, test and benchmark.
JOBS      ?= $(shell nproc)
GENERATOR := -G Ninja
RUN_DIR   := build/run
TEST_DIR  := build/test
BENCH_DIR := build/bench
CHECK_DIR := build/check

.PHONY: all bootstrap run build test check check-changed hooks bench fuzz clean

all: build

bootstrap:
	@scripts/bootstrap

build: bootstrap
	cmake -S . -B $(RUN_DIR) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(RUN_DIR) -j $(JOBS) --target quorvel

# `make run ARGS=plan.qve` opens that event file.
run: build
	$(RUN_DIR)/src/app/quorvel $(ARGS)

# A batch of the window tests takes up to eight minutes on two cores shared with other work;
# the time limit only stops a batch that hangs.
test: bootstrap
	cmake -S . -B $(TEST_DIR) $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DQV_SANITIZE=ON -DQV_BUILD_TESTS=ON
	cmake --build $(TEST_DIR) -j $(JOBS)
	ctest --test-dir $(TEST_DIR) -j $(JOBS) --output-on-failure --timeout 1200

# Every source file compiled on its own with clang, syntax only (no unity batches, no
# precompiled headers): what the unity build and gcc let pass. A warning fails the check.
check:
	@scripts/bootstrap check
	cmake -S . -B $(CHECK_DIR) $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ -DQV_UNITY=OFF -DQV_BUILD_TESTS=ON -DQV_BUILD_BENCH=ON -DQV_WERROR=ON
	scripts/check_sources $(CHECK_DIR) -j $(JOBS)

# The same check for the files a change touches (seconds): the working tree against HEAD.
check-changed:
	@scripts/bootstrap check
	scripts/check_changed

# Runs that check on what each commit holds, before git takes the commit.
hooks:
	printf '#!/bin/sh\nexec scripts/check_changed --staged\n' > "$$(git rev-parse --git-path hooks)/pre-commit"
	chmod +x "$$(git rev-parse --git-path hooks)/pre-commit"

bench: bootstrap
	cmake -S . -B $(BENCH_DIR) $(GENERATOR) -DCMAKE_BUILD_TYPE=Release -DQV_BUILD_BENCH=ON -DQV_BUILD_TESTS=OFF
	cmake --build $(BENCH_DIR) -j $(JOBS)
	@set -e; for b in $(BENCH_DIR)/bench/bench_*; do [ -x "$$b" ] && "$$b"; done

# Each reader of outside files under libFuzzer for FUZZ_TIME seconds (clang, build/fuzz).
fuzz:
	@scripts/bootstrap fuzz
	fuzz/run

clean:
	rm -rf build
