# The project's commands. Each one installs what is missing first.
.PHONY: bootstrap run test bench fuzz screenshots clean

bootstrap:
	@scripts/bootstrap

run: bootstrap
	cmake --preset release
	cmake --build --preset release --target taplab
	build/release/app/taplab

test: bootstrap
	cmake --preset asan
	cmake --build --preset asan
	ctest --preset asan

bench: bootstrap
	cmake --preset release
	cmake --build --preset release
	scripts/run-benchmarks build/release

fuzz: bootstrap
	cmake --preset fuzz
	cmake --build --preset fuzz
	mkdir -p build/fuzz/corpus build/fuzz/card_corpus
	build/fuzz/reader/fuzz/frame_fuzzer -max_total_time=$${FUZZ_SECONDS:-60} build/fuzz/corpus
	build/fuzz/reader/fuzz/card_fuzzer -max_total_time=$${FUZZ_SECONDS:-60} build/fuzz/card_corpus

screenshots: bootstrap
	scripts/take-screenshots build/release

clean:
	rm -rf build
