"""The kernel: runs the user's code for one shell of the environment."""
