"""Helpers of the end-to-end tests: running the program, judging outputs
with peer tools, reading documents, and making fixtures."""
