# Two commands do everything: `make run` and `make test` (see README.md).
JOBS    ?= $(shell nproc)
RELEASE := build/release
ASAN    := build/asan
FUZZ    := build/fuzz
# `make fuzz` runs each fuzz target this long; `make test` runs each for 30 s.
FUZZ_SECONDS ?= 60
FUZZ_JOBS    ?= 3
FUZZ_TARGETS := tokens script table transfer dxf batch plotfile
EXAMPLE ?= examples/heat.pde
PROGRAM := $(RELEASE)/quorvex

.PHONY: run test deps build build-asan build-fuzz test-release test-asan test-fuzz fuzz bench bench-peers clean

deps:
	@scripts/install-deps

$(RELEASE)/build.ninja: | deps
	cmake -S . -B $(RELEASE) -G Ninja -DCMAKE_BUILD_TYPE=Release

$(ASAN)/build.ninja: | deps
	cmake -S . -B $(ASAN) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUORVEX_SANITIZE=ON

$(FUZZ)/build.ninja: | deps
	CXX=clang++ cmake -S . -B $(FUZZ) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUORVEX_FUZZ=ON

build: deps $(RELEASE)/build.ninja
	cmake --build $(RELEASE) -j $(JOBS)

build-asan: deps $(ASAN)/build.ninja
	cmake --build $(ASAN) -j $(JOBS)

build-fuzz: deps $(FUZZ)/build.ninja
	cmake --build $(FUZZ) -j $(JOBS)

# The pictures named are those the run wrote: newer than a mark made just before it.
run: build
	@echo "Running $(EXAMPLE) in batch mode"
	@mark=$$(mktemp); \
	  $(PROGRAM) -B -X $(EXAMPLE); status=$$?; \
	  dir=$$(dirname $(EXAMPLE)); name=$$(basename $(EXAMPLE) .pde); base=$$dir/$$name; \
	  pictures=$$(find "$$dir" -maxdepth 1 -newer "$$mark" -type f \( -name "$${name}_*.png" \
	    -o -name "$${name}_*.svg" -o -name "$${name}_*.pdf" \) | sort); rm -f "$$mark"; \
	  echo "Results: the log $$base.log, the plot file $$base.pgx, the debug file quorvex.dbg"; \
	  echo "Pictures:" $${pictures:-none}; \
	  echo "--- $$base.log"; cat $$base.log; echo "---"; \
	  echo "Exit status $$status"; \
	  exit $$status

test-release: build
	cd $(RELEASE) && ctest -j $(JOBS) --output-on-failure

test-asan: build-asan
	cd $(ASAN) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest -j $(JOBS) --output-on-failure

# The regression inputs and seed corpora once each, then a short fuzzing run of every target.
test-fuzz: build-fuzz
	cd $(FUZZ) && ctest -j $(JOBS) --output-on-failure
	scripts/fuzz $(FUZZ) 30 $(FUZZ_JOBS) $(FUZZ_TARGETS)

test: test-release test-asan test-fuzz

fuzz: build-fuzz
	scripts/fuzz $(FUZZ) $(FUZZ_SECONDS) $(FUZZ_JOBS) $(FUZZ_TARGETS)

bench: build
	@for b in $(RELEASE)/bench_*; do [ -x "$$b" ] && "$$b"; done; true

# Quorvex against the FreeFEM peer, interleaved (see bench/peers.py; BASELINE=path/to/an
# earlier quorvex adds the nonlinear heat problem against it).
bench-peers: build
	bench/peers.py --quorvex $(PROGRAM) $(if $(BASELINE),--baseline $(BASELINE))

clean:
	rm -rf build
