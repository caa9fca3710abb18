# make run   : build (release) and play in a window
# make test  : build with ASan + UBSan (warnings as errors) and run every test,
#              run the threaded modules' tests under ThreadSanitizer, fuzz the
#              record reader
# make bench : build (release) and print the benchmark figures
# make content / make serve : build the sample content / serve it on 127.0.0.1
#              (CONTENT_PORT=N: the port served and listed in the host list)
# make run ARGS="--tablet --verbose" : options passed to zelvo
JOBS ?= $(shell nproc)
RELEASE_DIR := build/release
TEST_DIR := build/test
TSAN_DIR := build/tsan
# The test executables of the threaded modules, built and run again under ThreadSanitizer.
TSAN_TESTS := test_engine test_engine_render test_engine_web test_catalogue
empty :=
space := $(empty) $(empty)

.PHONY: deps run test test-tsan bench build-release build-test build-tsan content serve clean
CONTENT_DIR := build/content
CONTENT_PORT ?= 8765

deps:
	@scripts/install-deps

build-release: deps
	cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DZELVO_TESTS=OFF
	cmake --build $(RELEASE_DIR) -j $(JOBS)

build-test: deps
	cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZELVO_SANITIZE=ON -DZELVO_WERROR=ON -DZELVO_BENCH=OFF \
	  -DZELVO_TEST_TARGETS=
	cmake --build $(TEST_DIR) -j $(JOBS)

build-tsan: deps
	cmake -S . -B $(TSAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZELVO_TSAN=ON -DZELVO_WERROR=ON -DZELVO_BENCH=OFF \
	  "-DZELVO_TEST_TARGETS=$(subst $(space),;,$(TSAN_TESTS))"
	cmake --build $(TSAN_DIR) -j $(JOBS) --target $(TSAN_TESTS)

run: build-release content
	$(RELEASE_DIR)/zelvo $(ARGS)

# The content folder of a content server and the shipped copies under assets/.
content: deps
	ZELVO_CONTENT_PORT=$(CONTENT_PORT) scripts/build-content

# Serves the content folder on 127.0.0.1 (zelvo --content-url http://127.0.0.1:$(CONTENT_PORT)/).
serve: content
	cmake --build $(RELEASE_DIR) --target content-server
	$(RELEASE_DIR)/content-server --root $(CONTENT_DIR) --port $(CONTENT_PORT)

test: build-test
	cd $(TEST_DIR) && ctest --output-on-failure -j $(JOBS)
	$(MAKE) test-tsan
	scripts/fuzz-records 20

test-tsan: build-tsan
	cd $(TSAN_DIR) && ctest --output-on-failure -j $(JOBS)

bench: build-release
	@for b in $(RELEASE_DIR)/bench_*; do echo "== $$b"; $$b || exit 1; done

clean:
	rm -rf build
