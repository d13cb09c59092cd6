# The two commands of the README, `make run` and `make test`, and the others.
# Each first installs what it needs (scripts/install-deps): `make run` what
# building and running the program needs, and builds only the program and its
# tune; `make test` adds what the tests need, and builds and runs them;
# `make bench` adds what the benchmarks need.
BUILD_DIR ?= build
ASAN_DIR ?= build-asan
CMAKE_FLAGS ?= -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
PREFIX ?= /usr/local

# A build folder is first configured without the tests and the benchmarks,
# whose libraries `make run` does not install; `make test` and `make bench`
# switch on what they need, and nothing switches it off again.
CONFIGURE = cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) -DCMAKE_INSTALL_PREFIX=$(PREFIX)

.PHONY: all deps deps-run deps-test deps-bench configure build run test test-release test-sanitize \
	bench install package clean

all: build

deps: deps-test

deps-run:
	scripts/install-deps run

deps-test:
	scripts/install-deps test

deps-bench:
	scripts/install-deps bench

$(BUILD_DIR)/build.ninja:
	$(CONFIGURE) -DTARVIK_BUILD_TESTS=OFF -DTARVIK_BUILD_BENCH=OFF

configure: $(BUILD_DIR)/build.ninja

build: configure
	cmake --build $(BUILD_DIR)

# The program's exit status is make's: with no display it says so in one
# line and ends with 1, and make reports the failed command.
run: deps-run configure
	cmake --build $(BUILD_DIR) --target Tarvik tune
	cd $(BUILD_DIR) && ./Tarvik

test: deps-test
	$(MAKE) test-release
	$(MAKE) test-sanitize

test-release: configure
	$(CONFIGURE) -DTARVIK_BUILD_TESTS=ON
	cmake --build $(BUILD_DIR)
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 300

# The same tests once more, built with AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize:
	cmake -S . -B $(ASAN_DIR) $(CMAKE_FLAGS) -DTARVIK_SANITIZE=ON -DTARVIK_BUILD_TESTS=ON -DTARVIK_BUILD_BENCH=OFF
	cmake --build $(ASAN_DIR)
	cd $(ASAN_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 600

install: build
	cmake --install $(BUILD_DIR) --prefix $(PREFIX)

# The Debian source and binary packages, built by dpkg-buildpackage from a
# copy of the sources (the unit tests run), then looked at by lintian.
package: deps-test
	packaging/build-package $(BUILD_DIR)/package
	lintian --pedantic -I --fail-on error,warning $(BUILD_DIR)/package/tarvik_*.changes

bench: deps-bench configure
	$(CONFIGURE) -DTARVIK_BUILD_BENCH=ON
	cmake --build $(BUILD_DIR)
	bench/run-all

clean:
	rm -rf $(BUILD_DIR) $(ASAN_DIR)
