# The two commands of the README, and the steps behind them.
#   make        build everything (native, sanitizer, Windows and web builds), run nothing
#   make run    the main job
#   make test   build everything and run every test
#   make web    the web page, a static site in build/web
#   make web-serve  serves build/web on 127.0.0.1 for a look
#   make preview  the clock at the current local time, rendered to an animated GIF
#   make install  the Linux saver under $(PREFIX) (and $(DESTDIR)), selectable in XScreenSaver
#   make deb    the Debian packages build/poromeki_VERSION-1_ARCH.deb and
#               build/poromeki-settings_VERSION-1_ARCH.deb (the settings window)
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
CMAKE_BUILD = cmake --build --preset

.PHONY: all deps linux linux-asan windows web web-serve run test preview install deb clean format

all: deps linux linux-asan windows web

deps:
	@bash scripts/setup-deps.sh

linux: deps
	@cmake --preset linux >/dev/null
	@cmake --build build/linux -j $(JOBS)

linux-asan: deps
	@cmake --preset linux-asan >/dev/null
	@cmake --build build/linux-asan -j $(JOBS)

# The Windows build takes its build-time tools from the native build.
windows: linux
	@cmake --preset windows >/dev/null
	@cmake --build build/windows -j $(JOBS)

# The page takes its sprites and tune from the native build's tools. emcc's optimiser needs
# Debian's Node.js modules.
web: linux
	@NODE_PATH=/usr/share/nodejs cmake --preset web >/dev/null
	@NODE_PATH=/usr/share/nodejs cmake --build build/wasm -j $(JOBS)

web-serve: web
	@bash scripts/web-serve.sh

run: linux
	@bash scripts/run.sh

preview: linux
	@bash scripts/preview.sh

# The tests install the Debian package too.
test: all deb
	@bash scripts/test.sh

deb: deps
	@JOBS=$(JOBS) bash scripts/deb.sh

# The data directory (where the tune is found) is fixed when the build is configured, so the
# prefix is given to the configuration, not only to the install step.
install: linux
	@cmake --preset linux -DCMAKE_INSTALL_PREFIX=$(PREFIX) >/dev/null
	@cmake --build build/linux -j $(JOBS)
	@DESTDIR=$(DESTDIR) cmake --install build/linux

clean:
	rm -rf build

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i
