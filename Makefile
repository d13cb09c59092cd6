# The two commands of the README: `make run` and `make test`.
# `make run` builds only what the program needs to run (the program and its
# tune); `make test` builds and runs everything.
BUILD_DIR ?= build
ASAN_DIR ?= build-asan
CMAKE_FLAGS ?= -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
PREFIX ?= /usr/local

.PHONY: all deps configure build run test test-release test-sanitize bench install package clean

all: build

deps:
	scripts/install-deps

$(BUILD_DIR)/build.ninja:
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) -DCMAKE_INSTALL_PREFIX=$(PREFIX)

configure: $(BUILD_DIR)/build.ninja

build: configure
	cmake --build $(BUILD_DIR)

run: deps configure
	cmake --build $(BUILD_DIR) --target Tarvik tune
	cd $(BUILD_DIR) && ./Tarvik

test: deps
	$(MAKE) test-release
	$(MAKE) test-sanitize

test-release: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 300

# The same tests once more, built with AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize:
	cmake -S . -B $(ASAN_DIR) $(CMAKE_FLAGS) -DTARVIK_SANITIZE=ON -DTARVIK_BUILD_BENCH=OFF
	cmake --build $(ASAN_DIR)
	cd $(ASAN_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 600

install: build
	cmake --install $(BUILD_DIR) --prefix $(PREFIX)

# The Debian source and binary packages, built by dpkg-buildpackage from a
# copy of the sources (the unit tests run), then looked at by lintian.
package: deps
	packaging/build-package $(BUILD_DIR)/package
	lintian --pedantic -I --fail-on error,warning $(BUILD_DIR)/package/tarvik_*.changes

bench: deps build
	bench/run-all

clean:
	rm -rf $(BUILD_DIR) $(ASAN_DIR)
