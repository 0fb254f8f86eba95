# The trackers' own test modules, rendered by the engine and judged by the
# judge that make fidelity runs on the peers (fidelity/judge).
set(TRS_TEST_LIBS trsrendercore trsjudge)
