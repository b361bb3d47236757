# The report's chart: for each comparison, our time as a share of the other tool's (1 = as fast,
# shorter is faster). Called by bench/report.sh with data= and output= set.
set terminal svg size 760,360 dynamic font "sans,12" background "white"
set output output
set title "Lumaclip's time relative to the other tool (shorter is faster)"
set style fill solid 0.8 border -1
set boxwidth 0.6
set xrange [0:*]
set yrange [-0.6:*] reverse
set ytics scale 0
set xtics nomirror
set grid xtics
set key off
set xlabel "time relative to the other tool (1.0 = the same)"
set arrow from 1, graph 0 to 1, graph 1 nohead dashtype 2 linewidth 2 linecolor rgb "#444444"
plot data using ($2 * 0.5):0:($2 * 0.5):(0.3):yticlabels(1) with boxxyerror linecolor rgb "#3a78b5", \
     data using ($2):0:(sprintf(" %.2f", $2)) with labels left
