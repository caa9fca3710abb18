# make run   : build (release) and play in a window
# make test  : build with sanitizers and run every test
# make bench : build (release) and print the benchmark figures
JOBS ?= $(shell nproc)
RELEASE_DIR := build/release
TEST_DIR := build/test

.PHONY: deps run test bench build-release build-test clean

deps:
	@scripts/install-deps

build-release: deps
	cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DZELVO_TESTS=OFF
	cmake --build $(RELEASE_DIR) -j $(JOBS)

build-test: deps
	cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZELVO_SANITIZE=ON -DZELVO_BENCH=OFF
	cmake --build $(TEST_DIR) -j $(JOBS)

run: build-release
	$(RELEASE_DIR)/zelvo $(ARGS)

test: build-test
	cd $(TEST_DIR) && ctest --output-on-failure -j $(JOBS)

bench: build-release
	@for b in $(RELEASE_DIR)/bench_*; do echo "== $$b"; $$b || exit 1; done

clean:
	rm -rf build
