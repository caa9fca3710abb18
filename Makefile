# make run   : build (release) and play in a window
# make test  : build with sanitizers and run every test
# make bench : build (release) and print the benchmark figures
# make content / make serve : build the sample content / serve it on 127.0.0.1
JOBS ?= $(shell nproc)
RELEASE_DIR := build/release
TEST_DIR := build/test

.PHONY: deps run test bench build-release build-test content serve clean
CONTENT_DIR := build/content
CONTENT_PORT ?= 8765

deps:
	@scripts/install-deps

build-release: deps
	cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DZELVO_TESTS=OFF
	cmake --build $(RELEASE_DIR) -j $(JOBS)

build-test: deps
	cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZELVO_SANITIZE=ON -DZELVO_BENCH=OFF
	cmake --build $(TEST_DIR) -j $(JOBS)

run: build-release content
	$(RELEASE_DIR)/zelvo $(ARGS)

# The content folder of a content server and the shipped copies under assets/.
content: deps
	scripts/build-content

# Serves the content folder on 127.0.0.1 (zelvo --content-url http://127.0.0.1:$(CONTENT_PORT)/).
serve: content
	cmake --build $(RELEASE_DIR) --target content-server
	$(RELEASE_DIR)/content-server --root $(CONTENT_DIR) --port $(CONTENT_PORT)

test: build-test
	cd $(TEST_DIR) && ctest --output-on-failure -j $(JOBS)
	scripts/fuzz-records 20

bench: build-release
	@for b in $(RELEASE_DIR)/bench_*; do echo "== $$b"; $$b || exit 1; done

clean:
	rm -rf build
