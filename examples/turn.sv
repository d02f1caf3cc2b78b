Kel System Variable File
v1.00
10
4
 Results for frame    1 11:00:00:00
    Value      #   Description
      21.3125   1
          1.5   2
        0.875   3
        0.125   4
 Results for frame    2 11:00:00:01
    Value      #   Description
     22.46875   1
            3   2
     0.546875   3
     0.234375   4
 Results for frame    3 11:00:00:02
    Value      #   Description
    23.359375   1
          4.5   2
     0.078125   3
      0.34375   4
 Results for frame    4 11:00:00:03
    Value      #   Description
    23.890625   1
            6   2
    -0.421875   3
     0.421875   4
 Results for frame    5 11:00:00:04
    Value      #   Description
    23.984375   1
          7.5   2
    -0.796875   3
      0.46875   4
 Results for frame    6 11:00:00:05
    Value      #   Description
    23.640625   1
            9   2
    -0.984375   3
          0.5   4
 Results for frame    7 11:00:00:06
    Value      #   Description
    22.890625   1
         10.5   2
      -0.9375   3
     0.484375   4
 Results for frame    8 11:00:00:07
    Value      #   Description
    21.828125   1
           12   2
     -0.65625   3
     0.453125   4
 Results for frame    9 11:00:00:08
    Value      #   Description
      20.5625   1
         13.5   2
    -0.203125   3
     0.390625   4
 Results for frame   10 11:00:00:09
    Value      #   Description
    19.234375   1
           15   2
      0.28125   3
     0.296875   4
FRAME_RATE: 30.000000
TIMECODE_RATE: 30.000000
