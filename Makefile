# The two commands of the README: `make run` and `make test`; `make bench` for benchmarks.
# One job per core, but no more than one per 2 GiB of free memory
# (scripts/jobs; a compile of ours stays under 1.5 GB).
JOBS ?= $(shell bash scripts/jobs)
# Tests run side by side, one per build job; CI (.ci/run), which has its
# machine to itself, runs two per core (scripts/jobs tests): they mostly
# wait on their peers, child processes and timers.
TEST_JOBS ?= $(JOBS)
# Both builds compile with Clang: its ASan+UBSan compiles take half the time
# of GCC's, and its Release compiles a fifth less time and half the memory.
ZM_CC ?= clang-16
ZM_CXX ?= clang++-16
# The compiler cache lives in the user's cache directory, outside the
# checkout, so a build in the same folder reuses what the last build there
# compiled, and another checkout (a fresh clone, a worktree) reuses it too:
# the unity batches include their sources by relative paths.
ZM_USER_CACHE := $(or $(XDG_CACHE_HOME),$(if $(HOME),$(HOME)/.cache,$(CURDIR)/.cache))
export CCACHE_DIR ?= $(ZM_USER_CACHE)/zorvelmoor/ccache
export CCACHE_MAXSIZE ?= 20G
# Paths relative to the checkout, so worktrees and fresh clones share the
# entries of files compiled alone.
export CCACHE_BASEDIR ?= $(CURDIR)
# Debug builds compile with -g; leaving the working directory out of the hash
# lets a worktree reuse what another checkout compiled.
export CCACHE_NOHASHDIR ?= 1
# A precompiled header of ours is hashed by its digest file
# (scripts/precompile.py), not by its bytes: CCACHE_PCH_EXTSUM.
export CCACHE_SLOPPINESS ?= time_macros,include_file_mtime,include_file_ctime,pch_defines
export CCACHE_PCH_EXTSUM ?= true

# Qt's qmlcachegen writes parts of its C++ in QHash order: a fixed hash seed
# (and the wrapper that sorts its register declarations,
# scripts/qmlcachegen-canonical.cpp) lets a fresh clone compile the same QML
# caches and hit the compiler cache for them. Qt's rcc writes each file's
# modification time into the resource data, and a fresh clone's files are
# as new as the clone: the time of the checked-out commit stands in for it,
# so two clones of one commit compile the same resource sources.
ZM_RESOURCE_TIME := $(shell git log -1 --format=%ct 2>/dev/null)
BUILD_ENV := QT_HASH_SEED=0 $(if $(ZM_RESOURCE_TIME),QT_RCC_SOURCE_DATE_OVERRIDE=$(ZM_RESOURCE_TIME))

.PHONY: setup asan-configure release-configure run build test test-build bench bench-build fuzz soak peers-check clean format format-check

setup:
	@bash scripts/setup

# Configures build folder $(1) with $(ZM_CXX) and the CMake options $(2);
# a folder configured with another compiler (GCC, before the builds moved
# to Clang) is configured afresh.
define configure
	@if [ -f $(1)/CMakeCache.txt ] && ! grep -q "^CMAKE_CXX_COMPILER:.*$(ZM_CXX)$$" $(1)/CMakeCache.txt; then \
		echo "$(1) was configured with another compiler: configuring it afresh"; rm -rf $(1); fi
	@if [ ! -f $(1)/build.ninja ]; then CC=$(ZM_CC) CXX=$(ZM_CXX) cmake -S . -B $(1) -G Ninja $(2); fi
endef

release-configure: setup
	$(call configure,build/release,-DCMAKE_BUILD_TYPE=Release -DZM_BUILD_TESTS=OFF -DZM_BUILD_BENCH=ON)

asan-configure: setup
	$(call configure,build/asan,-DCMAKE_BUILD_TYPE=Debug -DZM_SANITIZE=ON -DZM_BUILD_TESTS=ON)

build: release-configure
	$(BUILD_ENV) cmake --build build/release --target zorvelmoor -j $(JOBS)

run: build
	./build/release/zorvelmoor

# The build's CPU seconds go to build/asan/build-cost.txt; `make test`
# prints them with the slowest steps of .ninja_log at its end
# (scripts/build-report).
test-build: asan-configure
	@/usr/bin/time -f "%e %U %S" -o build/asan/build-cost.txt env $(BUILD_ENV) cmake --build build/asan -j $(JOBS)

test: test-build
	@status=0; (cd build/asan && ctest --output-on-failure -j $(TEST_JOBS)) || status=$$?; \
		bash scripts/build-report build/asan; exit $$status

# Builds the benchmarks without running them; BENCH=name builds bench_name alone.
bench-build: release-configure
	$(BUILD_ENV) cmake --build build/release -j $(JOBS) $(if $(BENCH),--target bench_$(BENCH))

bench: release-configure
	$(BUILD_ENV) cmake --build build/release -j $(JOBS)
	@set -e; for b in $$(find build/release/bench -maxdepth 1 -type f -executable -name 'bench_*' | sort); do \
		echo "== $$b"; $$b --benchmark_color=false; done

# The long run of the crash check: a restore killed at SOAK_ROUNDS random
# points (the CTest restore_crash runs 50).
SOAK_ROUNDS ?= 1000
# Then SYNC_SOAK_SEEDS seeded two-device sync runs with faults (CTest runs
# 200) in SYNC_SOAK_LANES lanes side by side, against peers started for the
# soak and stopped afterwards; each lane prints its counts.
SYNC_SOAK_SEEDS ?= 10000
SYNC_SOAK_LANES ?= 2
soak: test-build
	cd build/asan && TZ=Asia/Shanghai QT_QPA_PLATFORM=offscreen ZM_RESTORE_CRASH_ROUNDS=$(SOAK_ROUNDS) \
		./tests/test_data --gtest_brief=1 --gtest_filter=RestoreCrashTest.*
	@set -e; peers=$(CURDIR)/build/asan/soak-peers; \
	python3 tests/peers/webdav_peers.py start $$peers; python3 tests/peers/s3_peers.py start $$peers; \
	per=$$(( ($(SYNC_SOAK_SEEDS) + $(SYNC_SOAK_LANES) - 1) / $(SYNC_SOAK_LANES) )); status=0; pids=; \
	for lane in $$(seq 0 $$(( $(SYNC_SOAK_LANES) - 1 ))); do \
		first=$$(( lane * per )); n=$$(( $(SYNC_SOAK_SEEDS) - first < per ? $(SYNC_SOAK_SEEDS) - first : per )); \
		( cd build/asan && TZ=Asia/Shanghai QT_QPA_PLATFORM=offscreen ZM_SOURCE_DIR=$(CURDIR) \
		  ZM_PEERS_DIR=$$peers ZM_S3_PEERS_DIR=$$peers ASAN_OPTIONS=detect_leaks=0 \
		  ZM_SYNC_RELIABILITY_SEEDS=$$n ZM_SYNC_RELIABILITY_FIRST=$$first \
		  ./tests/test_cloud --gtest_brief=1 --gtest_filter=SyncReliabilityTest.* ) & pids="$$pids $$!"; \
	done; for p in $$pids; do wait $$p || status=1; done; \
	python3 tests/peers/webdav_peers.py stop $$peers; python3 tests/peers/s3_peers.py stop $$peers; exit $$status

# The libFuzzer build (Clang 16) of the backup archive, the import readers
# and the agent endpoint, outside CI: FUZZ_RUNS inputs from each seed corpus;
# any crash or sanitizer report fails. Clang 14 no longer compiles the sources (captured structured
# bindings). No -g (and -O0): debug information of some coroutine frames
# failed to assemble ("Cannot represent a difference across sections").
# No precompiled headers: the readers under the fuzzer's coverage compile
# with -fsanitize=fuzzer-no-link, which a header precompiled without it
# refuses.
FUZZ_RUNS ?= 1000000
build/fuzz/build.ninja: | setup
	CC=clang-16 CXX=clang++-16 cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZM_FUZZ=ON \
		-DZM_BUILD_TESTS=OFF -DZM_WERROR=OFF -DZM_UNITY=ON -DZM_PCH=OFF -DCMAKE_CXX_FLAGS_DEBUG=-O0 -DCMAKE_C_FLAGS_DEBUG=-O0

# Each target runs its FUZZ_RUNS inputs even when another one crashed
# (scripts/fuzz-run prints one line per target); any crash, or a target
# stopped by FUZZ_SECONDS (0: no bound) before FUZZ_RUNS inputs, fails at the end.
FUZZ_SECONDS ?= 0
fuzz: setup build/fuzz/build.ninja
	cmake --build build/fuzz --target fuzz_backup_archive fuzz_import_readers fuzz_mcp_endpoint -j $(JOBS)
	@status=0; \
	bash scripts/fuzz-run backup_archive build/fuzz/fuzz/fuzz_backup_archive fuzz/corpus/backup_archive \
		$(FUZZ_RUNS) 4096 2048 $(FUZZ_SECONDS) || status=1; \
	bash scripts/fuzz-run import_readers build/fuzz/fuzz/fuzz_import_readers fuzz/corpus/import_readers \
		$(FUZZ_RUNS) 8192 512 $(FUZZ_SECONDS) || status=1; \
	bash scripts/fuzz-run mcp_endpoint build/fuzz/fuzz/fuzz_mcp_endpoint fuzz/corpus/mcp_endpoint \
		$(FUZZ_RUNS) 4096 2048 $(FUZZ_SECONDS) || status=1; \
	exit $$status

# The export read back by the programs users open it in (LibreOffice, about
# 250 MB, installed here on demand and never in CI; xlrd; iconv).
peers-check: test-build
	@command -v soffice >/dev/null || (apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y \
		--no-install-recommends libreoffice-calc-nogui)
	cd build/asan && ZM_SOURCE_DIR=$(CURDIR) TZ=Asia/Shanghai QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 \
		./tests/test_data --gtest_filter='ImportPeersTest.*:ImportFixturesTest.*'

clean:
	rm -rf build

# Applies .clang-format to every C++ file of ours.
format:
	git ls-files -z 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h' 'host/*.cpp' 'host/*.h' 'embedding/*.cpp' 'embedding/*.h' \
		| xargs -0 -P $(JOBS) -n 20 clang-format -i

# Lists the files that differ from .clang-format and fails when there is one.
format-check:
	@bash scripts/format-check
