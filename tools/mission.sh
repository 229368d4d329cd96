# The unit's 2500 s mission as the importer runs it, sourced by
# tools/run_main.sh and tools/win32/mission_check.sh: sets mission_args, the
# importer's options after the package and before the CSV.
#
# The CSV holds the ten outputs, then per cell its state of charge, current,
# voltage and temperature, the coolant temperature and the module power, one
# row per second.  Cell k's temperature is the t2 of its thermal capacity;
# capacity 13 is the coolant; the table block's output is the module power.
mission_end=2500
mission_args=(--end "$mission_end" --step 0.01 --print 1)
mission_capacity=(0 1 3 4 6 7 9 10 12)
for k in 1 2 3 4 5 6 7 8; do
  mission_args+=(--get "ESSBATCA01_$k.soc" --get "ESSBATCA01_$k.I" --get "ESSBATCA01_$k.U"
                 --get "THC000_${mission_capacity[$k]}.t2")
done
mission_args+=(--get THC000_13.t1 --get SIGFXA01_1.u)
