# The order of the source folders, from the ground up, for the layout tests:
# rank[folder] is its level; vdw and pisystem share one level.
BEGIN {
  split("frame system forcefield energy vdw pisystem ewald electrostatics polarization solvation guilink anneal",
        folder_names, " ")
  split("0 1 2 3 4 4 5 6 7 8 9 10", folder_ranks, " ")
  for (k in folder_names) rank[folder_names[k]] = folder_ranks[k]
  bad = 0
}
