//Maya ASCII 2012 scene
currentUnit -l meter -a radian -t ntsc;
createNode transform -n "camera1";
	setAttr ".r" -type "double3" 0.1 0.2 0.3 ;
	setAttr ".ro" 3;
createNode camera -n "cameraShape1" -p "camera1";
	setAttr ".fl" 24;
createNode imagePlane -n "imagePlane1" -p "cameraShape1";
	setAttr ".imn" -type "string" "footage/plate.é.avi";
createNode animCurveTA -n "camera1_rotateY";
	setAttr -s 4 ".ktv[0:3]"  1 0.1 2 0.2
		 3 0.3 4 0.4;
createNode animCurveTU -n "camera1_scaleX";
	setAttr -s 2 ".ktv[0:1]"  1 1 2 2;
connectAttr "camera1_rotateY.o" "camera1.ry";
connectAttr -f "camera1_scaleX.o" "camera1.sx";
select -ne :defaultResolution;
	setAttr ".w" 720;
	setAttr ".h" 576;
	setAttr ".pa" nan;
// End of file
