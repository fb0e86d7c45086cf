"""What the desktop and sound suites share: the case's processes and their
end, waits with a deadline, X displays read through an X library, and the
board's pictures."""
