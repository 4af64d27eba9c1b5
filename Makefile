# Two commands do everything: `make run` and `make test` (see README.md).
JOBS    ?= $(shell nproc)
RELEASE := build/release
ASAN    := build/asan
EXAMPLE ?= examples/heat.pde
PROGRAM := $(RELEASE)/quorvex

.PHONY: run test deps build build-asan test-release test-asan bench clean

deps:
	@scripts/install-deps

$(RELEASE)/build.ninja: | deps
	cmake -S . -B $(RELEASE) -G Ninja -DCMAKE_BUILD_TYPE=Release

$(ASAN)/build.ninja: | deps
	cmake -S . -B $(ASAN) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUORVEX_SANITIZE=ON

build: deps $(RELEASE)/build.ninja
	cmake --build $(RELEASE) -j $(JOBS)

build-asan: deps $(ASAN)/build.ninja
	cmake --build $(ASAN) -j $(JOBS)

run: build
	@echo "Running $(EXAMPLE) in batch mode"
	@$(PROGRAM) -B -X $(EXAMPLE); status=$$?; \
	  base=$$(dirname $(EXAMPLE))/$$(basename $(EXAMPLE) .pde); \
	  echo "Results: the log $$base.log, the plot file $$base.pgx, the debug file quorvex.dbg"; \
	  echo "--- $$base.log"; cat $$base.log; echo "---"; \
	  echo "Exit status $$status"; \
	  exit $$status

test-release: build
	cd $(RELEASE) && ctest -j $(JOBS) --output-on-failure

test-asan: build-asan
	cd $(ASAN) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest -j $(JOBS) --output-on-failure

test: test-release test-asan

bench: build
	@for b in $(RELEASE)/bench_*; do [ -x "$$b" ] && "$$b"; done; true

clean:
	rm -rf build
